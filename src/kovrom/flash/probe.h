// The probe: every row of flash_families in order, until one accepts the
// part.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"

namespace kovrom {

inline constexpr uint8_t rom_size_code_none = 0xFF;

// Sets rom_size_code to the found row's code ('2' or '3'), or FFh when no
// family accepted the part; returns the found row, or nullptr.
const FlashFamily* probe_flash_part();

}  // namespace kovrom
