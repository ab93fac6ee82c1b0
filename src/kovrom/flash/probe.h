// The probe: every row of flash_families in order, until one accepts the
// part.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/flash/probe_trace.h"
#include "kovrom/run/family_state.h"

namespace kovrom {

inline constexpr uint8_t rom_size_code_none = 0xFF;

// Sends each ID read's trace line to `trace` (none for nullptr) and fills
// `part` from the row that accepts the part. Sets `rom_size_code` to that
// row's code ('2' or '3'), or FFh when no family accepted the part; returns
// the row, or nullptr.
const FlashFamily* probe_flash_part(ProbeTrace trace, FamilyState* part, uint8_t* rom_size_code);

}  // namespace kovrom
