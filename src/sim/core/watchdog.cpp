#include "sim/core/watchdog.h"

#include <string>

#include "sim/core/run_end.h"

namespace sim {

// Reached only once a budget is used up: the step count's, or else the time's.
void Watchdog::expire() const {
    if (steps_left_ < 0)
        throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                            std::to_string(budget_.steps) + " machine steps"};
    throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                        std::to_string(budget_.virtual_ns / 1000) +
                                        " us of simulated time"};
}

}  // namespace sim
