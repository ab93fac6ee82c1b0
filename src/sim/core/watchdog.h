// Bounds every simulated run: a budget of virtual time and of machine steps
// (bus cycles and other charged work). Exceeding either stops the run.
//
// The host may also look at the run every so many steps (a look: kovsim's
// pacing to the wall clock, its keys and its signals). Looks ride on the
// step count-down, so a step costs no more with them set.
#pragma once

#include <cstdint>
#include <functional>

namespace sim {

struct WatchdogBudget {
    uint64_t virtual_ns = 3'600'000'000'000;  // one hour of simulated time
    uint64_t steps = 200'000'000;             // bus cycles and charged calls

    bool operator==(const WatchdogBudget&) const = default;
};

class Watchdog {
  public:
    explicit Watchdog(WatchdogBudget budget = {})
        : budget_(budget), next_stop_(allowed(budget)), steps_left_(next_stop_) {}

    const WatchdogBudget& budget() const { return budget_; }
    void set_budget(WatchdogBudget budget) {
        const int64_t taken = taken_steps();
        budget_ = budget;
        arm(taken);
    }
    uint64_t steps() const { return static_cast<uint64_t>(taken_steps()); }
    // The look set runs next after `steps` more steps, then every so many
    // again (0: no more looks); a look may call it.
    void next_look_after(uint64_t steps) {
        look_every_ = look_ ? clamped(steps) : 0;
        arm(taken_steps());
    }

    // From now on `look` runs at every `every`-th step, after the step's
    // count and before its time is checked (0 or no look: none). It may
    // throw to stop the run.
    void set_look(uint64_t every, std::function<void()> look) {
        look_ = std::move(look);
        look_every_ = look_ ? clamped(every) : 0;
        arm(taken_steps());
    }

    // Counts one step at virtual time `now_ns`; throws RunStop{watchdog}
    // once a budget is used up. Every bus cycle takes a step, so the check
    // stays inline (a count down to below zero and one compare) and the stop
    // or look is made out of line.
    void step(uint64_t now_ns) {
        if (--steps_left_ < 0 || now_ns > budget_.virtual_ns) [[unlikely]]
            count_down_reached(now_ns);
    }

  private:
    // No run takes 2^62 steps: a larger budget is the same as none.
    static int64_t clamped(uint64_t steps) {
        constexpr uint64_t most = uint64_t{1} << 62;
        return static_cast<int64_t>(steps < most ? steps : most);
    }
    static int64_t allowed(const WatchdogBudget& budget) { return clamped(budget.steps); }
    int64_t taken_steps() const { return next_stop_ - steps_left_; }
    // The count-down runs to the budget's end or the next look.
    void arm(int64_t taken);
    [[gnu::cold, gnu::noinline]] void count_down_reached(uint64_t now_ns);
    [[noreturn, gnu::cold, gnu::noinline]] void expire() const;

    WatchdogBudget budget_;
    int64_t look_every_ = 0;
    std::function<void()> look_;
    // The step count at which the count-down ends, and the steps left to it;
    // below zero once the step after it is taken.
    int64_t next_stop_;
    int64_t steps_left_;
};

}  // namespace sim
