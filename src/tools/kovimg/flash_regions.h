// The regions of a flash image, counted from its top as the service path
// counts them: the boot block is the top `boot_block_size` bytes, the NVRAM
// area the `nvram_size` bytes right below it, the rest everything else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovimg {

enum class Region { boot_block, nvram, rest };

struct RegionSizes {
    uint32_t boot_block_size = 0;
    uint32_t nvram_size = 0;
};

Region region_of(uint32_t image_size, uint32_t offset, RegionSizes sizes);
std::string region_name(Region region);   // "boot block", "NVRAM", "the rest"
std::string region_class(Region region);  // "boot-block", "nvram", "rest"

// A stretch of differing 4 KiB units inside one region.
struct DiffRange {
    uint32_t first = 0;  // image offset of the first unit
    uint32_t units = 0;
    Region region = Region::rest;
};

// The 4 KiB units in which two images of the same size differ, grouped into
// ranges that end where a unit is the same or a region ends.
std::vector<DiffRange> differing_units(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                       RegionSizes sizes);

}  // namespace kovimg
