// kovimg diff: the 4 KiB units in which two images of one size differ, as
// text for a person and as JSON for a script.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "flash_regions.h"

namespace kovimg {

struct ImageDiff {
    uint32_t size = 0;  // of either image
    RegionSizes sizes;
    std::vector<DiffRange> ranges;
};

ImageDiff diff_images(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      RegionSizes sizes);

std::string diff_text(const ImageDiff& diff);
// Each range's first and last image offset, the same as flash addresses
// (the image ends at FFFFFFFF), its units and its region's class name.
nlohmann::json diff_json(const ImageDiff& diff);

}  // namespace kovimg
