// The direct update path: chipset set-up, flat addressing, identification,
// the size check, the reserved area, the erase and program passes.
#pragma once

namespace kovrom {

// Runs the direct path. Returns only after a complete program pass, for the
// driver's finish (verify, C, R); every other end of the path, a failure,
// the save or the I option's trace, ends the run through the single exit.
void direct_update();

}  // namespace kovrom
