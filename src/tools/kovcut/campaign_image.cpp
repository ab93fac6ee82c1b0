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
    std::vector<bool> kept(size);
    for (uint32_t o : start) {
        image[o] = board_flash[o];
        kept[o] = true;
    }
    // Random bytes all but never match a whole unit, and all but always
    // want an erase where the board has 0 bits; a unit where they do not
    // gets one byte, none of the start bytes, set so that they do.
    for (uint32_t unit = 0; unit < size; unit += kovimg::unit_size) {
        const uint32_t end = unit + kovimg::unit_size;
        bool differs = false, needs_erase = false;
        uint32_t zero_bits = end;  // the first byte outside the start bytes with a 0 bit
        for (uint32_t o = unit; o < end; ++o) {
            differs = differs || image[o] != board_flash[o];
            needs_erase = needs_erase || (image[o] & ~board_flash[o]) != 0;
            if (zero_bits == end && !kept[o] && board_flash[o] != 0xFF) zero_bits = o;
        }
        if (!needs_erase && zero_bits != end) {
            image[zero_bits] = 0xFF;
            differs = true;
        }
        if (!differs) image[unit] = static_cast<uint8_t>(~image[unit]);
    }
    return image;
}

}  // namespace kovcut
