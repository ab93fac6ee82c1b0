// A family row's routines: its identify, which the probe calls, and the
// erase and program of its command set, which the direct passes call.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"

namespace kovrom {

// Reads the part's ID the family's way; on an ID the family accepts, sets
// the family state and runs the family's set-up steps. An empty row makes no
// bus cycle.
void identify_family(const FlashFamily& family);

// Erases the sectors or block that hold [address, address + count).
bool erase_with_family(const FlashFamily& family, uint32_t address, uint16_t count);
bool program_with_family(const FlashFamily& family, uint32_t destination, const uint8_t* source,
                         uint16_t count);

}  // namespace kovrom
