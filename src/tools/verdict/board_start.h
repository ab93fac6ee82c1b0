// Whether a board would start at its next power-on with the flash a run left:
// the firmware's size code (F000:F479) and class (F000:F409) readable in the
// shadow the board makes of the flash's top 64 KiB (as they read at this
// power-on or as the image gives them, and not FFh, erased flash), and the
// reset vector and the boot block each as they were before the run or as the
// image has them.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "kept_areas.h"
#include "sim/board.h"

namespace verdict {

struct StartCheck {
    bool would_start = true;
    std::vector<std::string> problems;  // why not, one phrase each
};

// `before`, `after`: the flash at power-on and at the end; `image`: the
// image the run was to write (empty: none). `boot_block_size`: the top bytes
// that are the boot block. `aside`: ranges whose bytes the run may rightly
// set to the board's own (a carried MAC record), left out of the comparison.
StartCheck check_start(const sim::Board& board, std::span<const uint8_t> before,
                       std::span<const uint8_t> after, std::span<const uint8_t> image,
                       uint32_t boot_block_size, const std::vector<AddressRange>& aside);

}  // namespace verdict
