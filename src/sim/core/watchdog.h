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
    explicit Watchdog(WatchdogBudget budget = {}) : budget_(budget) {}

    const WatchdogBudget& budget() const { return budget_; }
    void set_budget(WatchdogBudget budget) { budget_ = budget; }
    uint64_t steps() const { return steps_; }

    // Counts one step at virtual time `now_ns`; throws RunStop{watchdog}
    // once a budget is used up. Every bus cycle takes a step, so the check
    // stays inline and the stop is built out of line.
    void step(uint64_t now_ns) {
        if (++steps_ > budget_.steps || now_ns > budget_.virtual_ns) [[unlikely]]
            expire();
    }

  private:
    [[noreturn, gnu::cold, gnu::noinline]] void expire() const;
    WatchdogBudget budget_;
    uint64_t steps_ = 0;
};

}  // namespace sim
