// The S option on the direct path: the whole flash part into the file named
// on the command line.
#pragma once

namespace kovrom {

// Leaves the message to end the run with pending: "BIOS ROM data saving
// successful." after a complete save, otherwise the failing step's.
void save_flash_direct();

}  // namespace kovrom
