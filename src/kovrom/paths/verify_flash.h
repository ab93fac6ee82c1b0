// The verify after a direct update: the flash against a second read of the
// ROM file, chunk by chunk, the reserved units skipped.
#pragma once

namespace kovrom {

// True when every unit outside the reserved area equals the file. On a
// difference it prints how many bytes of the 8 KiB chunk follow the
// differing byte and leaves "Flash ROM cannot be correctly programmed...."
// pending; "File not found!" when the file cannot be opened again, "Read
// File Fail!" when a chunk of it cannot be read whole.
bool verify_flash();

}  // namespace kovrom
