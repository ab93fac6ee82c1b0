/*
 * Sorts the 4 KiB units of an image into boot block, NVRAM and the rest by their distance from the
 * top, and lists where two images differ. differing_units compares unit by unit, asks region_of
 * about each difference and merges neighbours into ranges.
 */
#include "flash_regions.h"

#include <algorithm>

#include "rom_layout.h"

namespace kovimg {

Region region_of(uint32_t image_size, uint32_t offset, RegionSizes sizes) {
    // Distance counts the unit itself: in a 0x40000 image with both sizes 0x4000, offset 0x3C000
    // gives 0x4000 (boot block) and 0x3B000 gives 0x5000 (NVRAM).
    const uint32_t distance = image_size - offset;  // top_distance of the byte's unit start
    if (distance <= sizes.boot_block_size) return Region::boot_block;
    // Added in 64 bits so that two large sizes cannot wrap.
    if (distance <= uint64_t{sizes.boot_block_size} + sizes.nvram_size) return Region::nvram;
    return Region::rest;
}

std::string region_name(Region region) {
    switch (region) {
        case Region::boot_block:
            return "boot block";
        case Region::nvram:
            return "NVRAM";
        case Region::rest:
            break;
    }
    return "the rest";
}

std::string region_class(Region region) {
    switch (region) {
        case Region::boot_block:
            return "boot-block";
        case Region::nvram:
            return "nvram";
        case Region::rest:
            break;
    }
    return "rest";
}

std::vector<DiffRange> differing_units(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                       RegionSizes sizes) {
    std::vector<DiffRange> ranges;
    const auto size = static_cast<uint32_t>(std::min(a.size(), b.size()));
    for (uint32_t unit = 0; unit < size; unit += unit_size) {
        // Clips a last unit that is shorter than the rest.
        const uint32_t end = std::min(size, unit + unit_size);
        if (std::equal(a.begin() + unit, a.begin() + end, b.begin() + unit)) continue;
        const Region region = region_of(size, unit, sizes);
        // A range grows only while units adjoin and share a region, so differences at 0x3B000 and
        // 0x3C000 in that example stay two ranges.
        if (!ranges.empty() && ranges.back().region == region &&
            ranges.back().first + ranges.back().units * unit_size == unit) {
            ++ranges.back().units;
            continue;
        }
        ranges.push_back({unit, 1, region});
    }
    return ranges;
}

}  // namespace kovimg
