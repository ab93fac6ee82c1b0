// The running firmware's bytes that the program reads in segment F000: the
// ROM size code at F000:F479 and the firmware class at F000:F409.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t firmware_segment = 0xF000;
inline constexpr uint16_t firmware_rom_size_code_offset = 0xF479;
inline constexpr uint16_t firmware_class_offset = 0xF409;

// The physical address of a byte of segment F000 (000FF479h for the size
// code), for reads through flat addressing.
inline constexpr uint32_t firmware_physical_address(uint16_t offset) {
    return (static_cast<uint32_t>(firmware_segment) << 4) + offset;
}

}  // namespace kovrom
