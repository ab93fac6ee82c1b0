// Bounds every simulated run: a budget of virtual time and of machine steps
// (bus cycles and other charged work). Exceeding either stops the run.
#pragma once

#include <cstdint>

namespace sim {

struct WatchdogBudget {
    uint64_t virtual_ns = 3'600'000'000'000;  // one hour of simulated time
    uint64_t steps = 200'000'000;             // bus cycles and charged calls

    bool operator==(const WatchdogBudget&) const = default;
};

class Watchdog {
  public:
    explicit Watchdog(WatchdogBudget budget = {}) : budget_(budget), steps_left_(allowed(budget)) {}

    const WatchdogBudget& budget() const { return budget_; }
    void set_budget(WatchdogBudget budget) {
        const int64_t taken = allowed(budget_) - steps_left_;
        budget_ = budget;
        steps_left_ = allowed(budget_) - taken;
    }
    uint64_t steps() const { return static_cast<uint64_t>(allowed(budget_) - steps_left_); }

    // Counts one step at virtual time `now_ns`; throws RunStop{watchdog}
    // once a budget is used up. Every bus cycle takes a step, so the check
    // stays inline (a count down to below zero and one compare) and the stop
    // is built out of line.
    void step(uint64_t now_ns) {
        if (--steps_left_ < 0 || now_ns > budget_.virtual_ns) [[unlikely]]
            expire();
    }

  private:
    // No run takes 2^62 steps: a larger budget is the same as none.
    static int64_t allowed(const WatchdogBudget& budget) {
        constexpr uint64_t most = uint64_t{1} << 62;
        return static_cast<int64_t>(budget.steps < most ? budget.steps : most);
    }
    [[noreturn, gnu::cold, gnu::noinline]] void expire() const;
    WatchdogBudget budget_;
    // The steps the budget has left; below zero once it is used up.
    int64_t steps_left_;
};

}  // namespace sim
