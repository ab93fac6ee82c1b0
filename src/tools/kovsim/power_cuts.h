// The power cuts a run was given (--fault power-loss@N, and the board's) that
// it never reached: the run ended first, or the power went at an earlier cut.
// Nothing of the machine tells a cut that never came, so kovsim says it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/run_end.h"

namespace kovsim {

// One line for each such cut, in the order given; `bus_cycles` is the
// run's count at its end.
std::vector<std::string> unreached_power_cuts(const std::vector<std::string>& faults,
                                              sim::RunEnd end, uint64_t bus_cycles);

}  // namespace kovsim
