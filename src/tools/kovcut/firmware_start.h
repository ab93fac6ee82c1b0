// Whether a board would still start from its flash: the processor runs the
// far jump of the reset vector at F000:FFF0 first, and the
// firmware reads its ROM size code (F000:F479) and class (F000:F409) before
// it can shadow itself. Judged from the flash bytes alone, against the same
// bytes before the run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovcut {

// Offsets in the part of the bytes the firmware needs to start, for a part
// of `flash_size` bytes (at least 64 KiB).
std::vector<uint32_t> firmware_start_offsets(uint32_t flash_size);

// Empty when `flash` holds the start bytes of `before`; otherwise what
// reads differently, for the listing.
std::string firmware_start_change(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& flash);

}  // namespace kovcut
