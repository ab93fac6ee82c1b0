// The direct update after identification: the reserved area of the B and N
// options, the erase pass and the program pass over the part in 4 KiB units.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"

namespace kovrom {

inline constexpr uint32_t flash_unit_size = 0x1000;

// The found probe row: the list that rom_size_code names ('3' the 512 KiB
// list, any other code the 256 KiB list) and the row index in it. A row
// index past the list's end gives no_family.
const FlashPartDescriptor& found_family(uint8_t row);

// Sets run.reserved from the found row's boot block and NVRAM columns and
// the B and N option bits (a cleared bit keeps that area unwritten).
void compute_reserved_area(uint8_t row);

// True when all 4 KiB of the unit at `address` read FFh.
bool blank_check(uint32_t address);

// The reserved area, then the separator, the erase pass and the program pass
// with the found row's family. A firmware-hub block left locked where the
// passes would write stops the update before the separator ("Erase flash
// part fail!"). Returns true after a complete program pass; on failure false
// with the failing step's message pending.
bool run_direct_passes(uint8_t row);

}  // namespace kovrom
