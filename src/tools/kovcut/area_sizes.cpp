#include "area_sizes.h"

#include <algorithm>

#include "sim/devices/flash/flash_model.h"

namespace kovcut {

namespace {

constexpr uint32_t small_part = 0x40000;
constexpr uint32_t small_part_area = 0x4000;
constexpr uint32_t top_block = 0x10000;

// The size of the unit that holds the part's last byte, in the coarser of
// its two erase layouts (sectors and blocks); 0 for a part with neither.
uint32_t top_erase_unit(const sim::FlashModel& model) {
    uint32_t size = 0;
    for (const sim::EraseRegion* regions : {model.sectors, model.blocks}) {
        sim::EraseUnit unit{};
        if (regions && sim::find_erase_unit(regions, model.size - 1, unit))
            size = std::max(size, unit.size);
    }
    return size;
}

}  // namespace

AreaSizes board_area_sizes(const sim::Board& board) {
    AreaSizes sizes;
    if (board.service.mode != sim::ServiceMode::none) {
        sizes.boot_block = board.service.boot_block_size;
        sizes.nvram = board.service.nvram_size;
        return sizes;
    }
    if (board.flash_size == small_part) {
        sizes.boot_block = small_part_area;
        sizes.nvram = small_part_area;
        return sizes;
    }
    const std::string part = board.flash.part.empty() ? "a plain ROM" : board.flash.part;
    const sim::FlashModel* model =
        board.flash.part.empty() ? nullptr : sim::find_flash_model(board.flash.part);
    if (model && model->size == board.flash_size && top_erase_unit(*model) == top_block)
        sizes.boot_block = top_block;
    else
        sizes.boot_block_unknown = "the top 64 KiB of " + part + " are not one erase unit";
    // Where a firmware keeps its NVRAM below the boot block is the
    // firmware's choice: no part's layout tells it.
    sizes.nvram_unknown = "without the firmware's service the NVRAM of " + part +
                          " is the firmware's choice, not the part's";
    return sizes;
}

}  // namespace kovcut
