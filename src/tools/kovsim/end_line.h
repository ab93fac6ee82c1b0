// The one line kovsim writes on stderr when a run is over: how it ended,
// what the program said last, the simulated time, and where the flash went.
#pragma once

#include <cstdint>
#include <string>

#include "sim/core/run_end.h"

namespace kovsim {

// `cmos_cleared`: whether the run left the CMOS settings for the firmware to
// rebuild, told with a reset. `reset_failed`: the program asked the keyboard
// controller for a reset and the machine did not reset, told with any other
// end.
std::string end_line(const sim::RunOutcome& outcome, uint64_t simulated_us,
                     const std::string& flash_file, bool cmos_cleared = false,
                     bool reset_failed = false);

}  // namespace kovsim
