// The finish of the direct path after a complete program pass: the verify,
// the C and R options, and "Flash Complete ....." at the exit.
#pragma once

namespace kovrom {

// Runs after a complete program pass; ends the run.
[[noreturn]] void finish_direct_update();

}  // namespace kovrom
