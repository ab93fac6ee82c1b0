// The sizes of the areas that "-B" and "-N" keep, when the command line
// gives none. They are taken from the board, never from the program: the
// firmware's service reports both; every 256 KiB firmware keeps a 16 KiB
// boot block with a 16 KiB NVRAM below it; a 512 KiB part that erases its
// top 64 KiB as one unit holds the boot block there (its datasheet layout,
// as the simulator's part model has it). Anything else is left unknown, and
// the campaign then needs the size on its command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "sim/board.h"

namespace kovcut {

struct AreaSizes {
    std::optional<uint32_t> boot_block;
    std::optional<uint32_t> nvram;
    // Why a size is unknown, for the refusal.
    std::string boot_block_unknown;
    std::string nvram_unknown;
};

AreaSizes board_area_sizes(const sim::Board& board);

}  // namespace kovcut
