// The end of the direct path, which belongs to the driver: the verify, the
// C and R options, and "Flash Complete ....." at the exit.
#pragma once

namespace kovrom {

// Runs after a complete program pass; ends the run.
[[noreturn]] void finish_direct_update();

// The direct path and, when its program pass completes, the tail above.
[[noreturn]] void take_direct_path();

}  // namespace kovrom
