// The direct update path: chipset set-up, flat addressing, identification,
// the size check, the reserved area, the erase and program passes.
#pragma once

namespace kovrom {

// Runs the direct path and ends the run through the driver's exit.
[[noreturn]] void direct_update();

}  // namespace kovrom
