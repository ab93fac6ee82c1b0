// The bytes a board needs from its flash to start, which a campaign's image
// keeps as the board has them: the far jump of the reset vector at
// F000:FFF0, which the processor runs first, and the ROM size code
// (F000:F479) and class (F000:F409) that the firmware reads before it can
// shadow itself. Whether a cut left a board that starts is the judgement of
// verdict/board_start.h.
#pragma once

#include <cstdint>
#include <vector>

namespace kovcut {

// Offsets in the part of the bytes the firmware needs to start, for a part
// of `flash_size` bytes (at least 64 KiB).
std::vector<uint32_t> firmware_start_offsets(uint32_t flash_size);

}  // namespace kovcut
