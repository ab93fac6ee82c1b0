// The verification of the service update: the flash, read back through the
// service, against a second read of the ROM file.
#pragma once

namespace kovrom {

// Compares every 8 KiB chunk outside the reserved area. Leaves "File not
// found!" pending when the file cannot be opened again and "Flash ROM
// cannot be correctly programmed...." when a chunk differs or cannot be
// read on either side.
bool verify_against_file();

}  // namespace kovrom
