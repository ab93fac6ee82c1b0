// The one line kovsim writes on stderr when a run is over: how it ended,
// what the program said last, the simulated time, and where the flash went.
#pragma once

#include <cstdint>
#include <string>

#include "sim/run_end.h"

namespace kovsim {

std::string end_line(const sim::RunOutcome& outcome, uint64_t simulated_us,
                     const std::string& flash_file);

}  // namespace kovsim
