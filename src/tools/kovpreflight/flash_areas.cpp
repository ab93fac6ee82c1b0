/*
 * Works out, for one board and command tail, what an update keeps on the service path and on the
 * direct path, then selects the result for the path taken. Lock settings go a separate way: they
 * are marked as flags per unit and read back as a list of refused addresses. The old contents and
 * the image are finally merged over the kept ranges. Addresses place the end of the flash at 4
 * GiB, so an offset becomes an address by adding base_address of the flash size.
 */
#include "flash_areas.h"

#include <algorithm>

#include "kovimg/rom_layout.h"
#include "sim/devices/flash/flash_model.h"

namespace kovpreflight {

namespace {

constexpr uint32_t unit_size = kovimg::unit_size;
constexpr uint32_t boot_lockout_size = 0x4000;
constexpr uint8_t write_lock = 0x01, lock_down = 0x02;

// Missing sizes matter just when an area is to be kept. With neither option set the answer is an
// empty list, which means nothing is kept; with one set and no sizes it is nullopt, which means
// the ranges are not known.
std::optional<std::vector<verdict::AddressRange>> kept_for(
    const verdict::TailRequest& request, const std::optional<verdict::AreaSizes>& sizes,
    uint32_t flash_size) {
    if (sizes) return verdict::kept_ranges(request, *sizes, flash_size);
    if (!request.keep_boot_block && !request.keep_nvram)
        return std::vector<verdict::AddressRange>{};
    return std::nullopt;
}

}  // namespace

FlashAreas flash_areas(const sim::Board& board, const std::string& tail,
                       const std::optional<verdict::AreaSizes>& sizes) {
    FlashAreas a;
    a.request = verdict::read_tail_request(tail, board.dos_oem_number);
    a.through_service = verdict::through_service(board, a.request);
    const uint32_t size = board.flash_size;
    if (board.service.mode != sim::ServiceMode::none)
        a.kept_service = kept_for(
            a.request,
            sizes ? sizes
                  : verdict::AreaSizes{board.service.boot_block_size, board.service.nvram_size},
            size);
    a.kept_direct =
        kept_for(a.request, sizes ? sizes : verdict::part_layout(board.flash.part), size);
    a.sizes = sizes ? sizes : verdict::area_sizes(board, a.request);
    a.kept = a.through_service ? a.kept_service : a.kept_direct;
    a.boot_block_size = a.sizes ? a.sizes->boot_block : kovimg::top_block_size;
    a.nvram_size = a.sizes ? a.sizes->nvram : 0;
    return a;
}

bool in_ranges(const std::vector<verdict::AddressRange>& ranges, uint32_t address) {
    return std::any_of(ranges.begin(), ranges.end(), [address](const verdict::AddressRange& r) {
        return address >= r.first && address <= r.last;
    });
}

std::vector<uint32_t> unwritable_units(const sim::Board& board) {
    const uint32_t size = board.flash_size;
    std::vector<bool> refused(size / unit_size);
    const auto refuse = [&](uint32_t first, uint32_t length) {
        for (uint32_t o = first; o < first + length && o < size; o += unit_size)
            refused[o / unit_size] = true;
    };
    const sim::FlashSettings& s = board.flash;
    const sim::FlashModel* model = s.part.empty() ? nullptr : sim::find_flash_model(s.part);
    // Without a lock step in the model, TBL# and WP# divide the flash at the top block size
    // instead.
    const uint32_t block = model && model->lock_step ? model->lock_step : kovimg::top_block_size;
    if (model && model->lock_step) {
        // A block's own entry in locks wins over the board's power-up value, which wins over the
        // model's. A register of 0x03 refuses its block; 0x01 or 0x02 alone does not.
        const uint8_t power_up = s.lock_power_up.value_or(model->lock_power_up);
        for (uint32_t b = 0; b < size / block; ++b) {
            const auto set = s.locks.find(b);
            const uint8_t reg = set != s.locks.end() ? set->second : power_up;
            if ((reg & write_lock) && (reg & lock_down)) refuse(b * block, block);
        }
    }
    if (s.tbl_active) refuse(size - block, block);
    if (s.wp_active) refuse(0, size - block);
    if (s.boot_block_locked) refuse(size - boot_lockout_size, boot_lockout_size);
    // Going through the flags lists a unit once, in ascending order, even where several locks
    // overlap. In a 512 KiB flash the lockout alone gives the units from FFFFC000h up.
    std::vector<uint32_t> units;
    for (uint32_t u = 0; u < refused.size(); ++u)
        if (refused[u]) units.push_back(base_address(size) + u * unit_size);
    return units;
}

std::vector<uint8_t> expected_flash(const std::vector<uint8_t>& before,
                                    const std::vector<uint8_t>& image,
                                    const std::vector<verdict::AddressRange>& kept) {
    // The result has the image's length. Bytes past the end of the shorter buffer stay as the
    // image has them.
    std::vector<uint8_t> after = image;
    const uint32_t base = base_address(before.size());
    for (uint32_t o = 0; o < after.size() && o < before.size(); ++o)
        if (in_ranges(kept, base + o)) after[o] = before[o];
    return after;
}

}  // namespace kovpreflight
