#include "sim/core/watchdog.h"

#include <string>

#include "sim/core/run_end.h"

namespace sim {

// The count-down ends after the step that reaches next_stop_: the budget's
// last, or the one before the next look.
void Watchdog::arm(int64_t taken) {
    const int64_t end = allowed(budget_);
    next_stop_ = end;
    if (look_every_ != 0 && taken < end && end - taken >= look_every_)
        next_stop_ = taken + look_every_ - 1;
    steps_left_ = next_stop_ - taken;
}

void Watchdog::count_down_reached(uint64_t now_ns) {
    if (taken_steps() > allowed(budget_) || now_ns > budget_.virtual_ns) expire();
    // A look, with the budget not used up.
    arm(taken_steps());
    look_();
}

// Reached only once a budget is used up: the step count's, or else the time's.
void Watchdog::expire() const {
    if (taken_steps() > allowed(budget_))
        throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                            std::to_string(budget_.steps) + " machine steps"};
    throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                        std::to_string(budget_.virtual_ns / 1000) +
                                        " us of simulated time"};
}

}  // namespace sim
