// The areas of the flash an update keeps and the units it changes, worked
// out from the board, the image and the command tail: the kept ranges of
// /-B and /-N on both paths (the firmware service's sizes, the part's
// layout), the 4 KiB units that differ outside them, and the units the part
// does not let the direct path write.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "verdict/board_verdict.h"

namespace kovpreflight {

struct FlashAreas {
    verdict::TailRequest request;
    bool through_service = false;
    // Nothing: no service (for the service path), or a part whose layout is
    // not known while the options ask to keep an area (for the direct path).
    std::optional<std::vector<verdict::AddressRange>> kept_service;
    std::optional<std::vector<verdict::AddressRange>> kept_direct;
    std::optional<std::vector<verdict::AddressRange>> kept;  // the path taken
    std::optional<verdict::AreaSizes> sizes;                 // the path taken
    uint32_t boot_block_size = 0;  // the path's, or the top 64 KiB when not known
    uint32_t nvram_size = 0;
};

// `sizes`: --boot-block and --nvram in place of the board's, on both paths.
FlashAreas flash_areas(const sim::Board& board, const std::string& tail,
                       const std::optional<verdict::AreaSizes>& sizes);

bool in_ranges(const std::vector<verdict::AddressRange>& ranges, uint32_t address);

// The first address of each 4 KiB unit the part refuses to erase or
// program on the direct path: blocks whose lock register the firmware left
// write-locked and locked down (only a reset clears a lock-down), the top
// block under TBL#, the others under WP#, and the 16 KiB boot block behind
// its lockout. Through the service the firmware writes the part itself.
std::vector<uint32_t> unwritable_units(const sim::Board& board);

// The flash a complete update leaves: the image outside the kept ranges,
// the board's contents inside them. `image` is the file as the update
// writes it (with a carried MAC record already in it).
std::vector<uint8_t> expected_flash(const std::vector<uint8_t>& before,
                                    const std::vector<uint8_t>& image,
                                    const std::vector<verdict::AddressRange>& kept);

inline constexpr uint64_t address_top = 0x1'0000'0000ull;
inline uint32_t base_address(size_t flash_size) {
    return static_cast<uint32_t>(address_top - flash_size);
}

}  // namespace kovpreflight
