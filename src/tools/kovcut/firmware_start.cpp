#include "firmware_start.h"

#include <sstream>

#include "kovimg/rom_layout.h"

namespace kovcut {

namespace {

// The far jump at F000:FFF0 that the processor runs first; the date and
// model bytes after it are not needed to start.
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

std::string firmware_start_change(const std::vector<uint8_t>& before,
                                  const std::vector<uint8_t>& flash) {
    const auto size = static_cast<uint32_t>(flash.size());
    const uint32_t size_code = kovimg::image_offset(size, kovimg::size_code_offset);
    const uint32_t firmware_class = kovimg::image_offset(size, kovimg::class_offset);
    std::ostringstream text;
    if (flash[size_code] != before[size_code] || flash[firmware_class] != before[firmware_class])
        text << "F000:F479/F409 read " << std::hex << unsigned(flash[size_code]) << "/"
             << unsigned(flash[firmware_class]) << "; ";
    const uint32_t reset = kovimg::image_offset(size, reset_vector_offset);
    for (uint32_t o = reset; o < reset + reset_vector_size; ++o)
        if (flash[o] != before[o]) {
            text << "reset vector at F000:FFF0 changed; ";
            break;
        }
    return text.str();
}

}  // namespace kovcut
