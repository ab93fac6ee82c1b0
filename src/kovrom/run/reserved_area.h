// The stretch of the flash that the B and N options leave unwritten, and the
// one rule by which a pass or a verification tells a reserved unit.
#pragma once

#include <stdint.h>

#include "kovrom/run/option_flags.h"

namespace kovrom {

// Distances from the end of the 4 GiB space. The reserved units are the
// reserved_units 4 KiB units from the one at reserved_start down: the lowest
// reserved_length bytes of the top reserved_start bytes, in whole units. The
// count is fixed with the area, so a pass or a verification may ask at any
// step, in any order, as often as it likes. reserved_start never lies below
// the flash's bottom: the catalogue's areas lie inside their parts, and the
// service's sizes are refused before any pass when they do not.
struct ReservedArea {
    uint32_t reserved_start = 0;
    uint32_t reserved_length = 0;
    uint32_t reserved_units = 0;
};

// The area of `length` bytes from top distance `start` down; a length that is
// no multiple of 4 KiB still reserves its last, partial unit whole.
ReservedArea reserved_area_of(uint32_t start, uint32_t length);

// What the B and N option bits of `options` reserve of a flash whose boot
// block is its top `boot_block_size` bytes, with the NVRAM area of
// `nvram_size` bytes directly below it. Both bits set reserve nothing.
ReservedArea reserved_area_for(uint32_t boot_block_size, uint32_t nvram_size, OptionFlags options);

// Whether the 4 KiB unit whose first byte lies `top_distance` bytes below the
// end of the 4 GiB space is reserved: neither erased, nor programmed, nor
// compared.
bool unit_reserved(const ReservedArea& area, uint32_t top_distance);

}  // namespace kovrom
