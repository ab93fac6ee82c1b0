// kovimg map: an image's units coloured by region, and the units that hold
// the records the utility and the firmware read.
#pragma once

#include <cstdint>
#include <vector>

#include "flash_map_svg.h"
#include "flash_regions.h"

namespace kovimg {

FlashMap image_flash_map(const std::vector<uint8_t>& image, RegionSizes sizes);

}  // namespace kovimg
