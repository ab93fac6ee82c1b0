// The page-write command set of the WINBOND W29C040: a page is erased and
// written as a whole by its write cycle, so the part needs no erase. Its ID
// is read the JEDEC way.
#pragma once

#include <stdint.h>

#include "kovrom/flash/jedec_addressing.h"

namespace kovrom {

// The family's erase: nothing to do, succeeds at once.
bool page_write_erase(uint32_t address, uint16_t count);

// Writes [destination, destination + count) page by page, count 0 standing
// for 0x10000. A count that is not a whole number of pages is refused
// without a write: the part would set the rest of the last page to FFh.
bool page_program(JedecAddressing addressing, uint32_t destination, const uint8_t* source,
                  uint16_t count);

}  // namespace kovrom
