#include "firmware_start.h"

#include "kovimg/rom_layout.h"

namespace kovcut {

namespace {

// The far jump at F000:FFF0 that the processor runs first.
constexpr uint32_t reset_vector_size = 5;
constexpr uint16_t reset_vector_offset = 0xFFF0;

}  // namespace

std::vector<uint32_t> firmware_start_offsets(uint32_t flash_size) {
    std::vector<uint32_t> offsets = {kovimg::image_offset(flash_size, kovimg::size_code_offset),
                                     kovimg::image_offset(flash_size, kovimg::class_offset)};
    const uint32_t reset = kovimg::image_offset(flash_size, reset_vector_offset);
    for (uint32_t o = reset; o < reset + reset_vector_size; ++o) offsets.push_back(o);
    return offsets;
}

}  // namespace kovcut
