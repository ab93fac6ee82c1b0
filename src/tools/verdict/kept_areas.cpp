/*
 * Turns a request and a board into the address ranges the run must leave alone: the path taken
 * selects where the sizes come from, and the sizes are then counted down from 4 GiB, where the
 * flash ends.
 */
#include "kept_areas.h"

#include <algorithm>
#include <cstdio>

namespace verdict {

bool through_service(const sim::Board& board, const TailRequest& request) {
    return board.service.mode != sim::ServiceMode::none && !request.direct;
}

std::optional<AreaSizes> area_sizes(const sim::Board& board, const TailRequest& request) {
    if (through_service(board, request))
        return AreaSizes{board.service.boot_block_size, board.service.nvram_size};
    return part_layout(board.flash.part);
}

std::vector<AddressRange> kept_ranges(const TailRequest& request, const AreaSizes& sizes,
                                      uint32_t flash_size) {
    std::vector<AddressRange> ranges;
    if (request.job != Job::update && request.job != Job::mac_code) return ranges;
    const uint64_t top = 0x1'0000'0000ull, base = top - flash_size;
    // From `below_top` bytes under the top for `length` bytes, no lower than the base.
    const auto add = [&](const char* name, uint64_t below_top, uint64_t length) {
        if (length == 0) return;
        const uint64_t first = below_top >= flash_size ? base : top - below_top;
        // With 16 KiB for each area, the NVRAM call has 8000h below the top and length 4000h,
        // giving FFFF8000-FFFFBFFF. An area wholly under the flash's base gets an end equal to its
        // first address and is dropped.
        const uint64_t end = std::max(base, top - std::min<uint64_t>(below_top - length, top));
        if (end > first)
            ranges.push_back({name, static_cast<uint32_t>(first), static_cast<uint32_t>(end - 1)});
    };
    const uint64_t boot_block = sizes.boot_block, nvram = sizes.nvram;
    // The NVRAM area goes in first, so the list runs upwards in address.
    if (request.keep_nvram) add("NVRAM area", boot_block + nvram, nvram);
    if (request.keep_boot_block) add("boot block", boot_block, boot_block);
    return ranges;
}

std::string hex_address(uint32_t address) {
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(address));
    return text;
}

}  // namespace verdict
