#include "campaign_image.h"

#include <algorithm>
#include <random>

#include "firmware_start.h"
#include "kovimg/rom_layout.h"

namespace kovcut {

std::vector<uint8_t> campaign_image(const std::vector<uint8_t>& board_flash, uint64_t seed) {
    const auto size = static_cast<uint32_t>(board_flash.size());
    std::vector<uint8_t> image(size);
    std::mt19937_64 random(seed);
    for (uint8_t& b : image) b = static_cast<uint8_t>(random());
    const uint32_t top = size - kovimg::top_block_size;
    for (uint32_t o = top; o + 1 < size; o += 2)
        if (image[o] == '$' && image[o + 1] == 'M') image[o + 1] = 'm';
    const std::vector<uint32_t> start = firmware_start_offsets(size);
    for (uint32_t o : start) image[o] = board_flash[o];
    // Random bytes all but never match a whole unit; a unit that does gets
    // its first byte, which is none of the start bytes, changed.
    for (uint32_t unit = 0; unit < size; unit += kovimg::unit_size)
        if (std::equal(image.begin() + unit, image.begin() + unit + kovimg::unit_size,
                       board_flash.begin() + unit))
            image[unit] = static_cast<uint8_t>(~image[unit]);
    return image;
}

}  // namespace kovcut
