// The direct update after identification: the reserved area of the B and N
// options, the erase pass and the program pass over the part in 4 KiB units.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/run/reserved_area.h"

namespace kovrom {

// What the B and N option bits reserve of the found row's boot block and
// NVRAM areas (a cleared bit keeps that area unwritten).
ReservedArea reserved_area_for_row(const FlashFamily& family);

// True when all 4 KiB of the unit at `address` read FFh.
bool blank_check(uint32_t address);

// The reserved area, then the separator, the erase pass and the program pass
// with the found row's command set. A firmware-hub block left locked where the
// passes would write stops the update before the separator ("Erase flash
// part fail!"). Returns true after a complete program pass; on failure false
// with the failing step's message pending.
bool run_direct_passes(const FlashFamily& family);

}  // namespace kovrom
