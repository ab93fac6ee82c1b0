// What a board holds at power-on, before any program runs: the flash with
// the profile's byte patches applied, and segment F000, the shadow the
// firmware made of the flash's top 64 KiB, where the utility reads the size
// code, the firmware class and the identity block.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/board.h"

namespace kovpreflight {

struct PowerOn {
    std::vector<uint8_t> flash;
    std::vector<uint8_t> f000;  // 64 KiB
};

PowerOn power_on(const sim::Board& board);

// The board with `flash` as its contents at power-on and no byte patches
// left to apply: what every run of the preflight starts from.
sim::Board board_with_flash(const sim::Board& board, const std::vector<uint8_t>& flash);

}  // namespace kovpreflight
