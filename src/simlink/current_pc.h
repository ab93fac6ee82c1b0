// The simulated PC that the utility's machine calls reach during a run.
#pragma once

#include "sim/pc.h"

namespace simlink {

namespace detail {
extern sim::Pc* bound_pc;
[[noreturn, gnu::cold, gnu::noinline]] void no_run_in_progress();
}  // namespace detail

// The machine of the run in progress; calling it outside a run is a bug of
// the host program (std::logic_error). Every machine call asks, so it is inline.
inline sim::Pc& current_pc() {
    if (!detail::bound_pc) [[unlikely]]
        detail::no_run_in_progress();
    return *detail::bound_pc;
}

// Binds `pc` for the lifetime of the guard; runs do not nest.
class CurrentPcGuard {
  public:
    explicit CurrentPcGuard(sim::Pc& pc);
    ~CurrentPcGuard();
    CurrentPcGuard(const CurrentPcGuard&) = delete;
    CurrentPcGuard& operator=(const CurrentPcGuard&) = delete;
};

// Ends the run as a fault the hardware or DOS would not survive.
[[noreturn]] void stop_with_fault(const std::string& message);

}  // namespace simlink
