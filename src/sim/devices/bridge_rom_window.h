// A stretch of the top of 4 GiB that a south bridge decodes for the ROM.
#pragma once

#include <cstdint>

namespace sim {

struct RomWindow {
    uint32_t first;
    uint32_t last;  // inclusive
    constexpr bool contains(uint32_t address) const { return address >= first && address <= last; }
};

// The reset vector's 64 KiB, decoded by every bridge whatever its registers
// say, or the processor could not fetch its first instruction.
inline constexpr RomWindow boot_window{0xFFFF0000u, 0xFFFFFFFFu};

}  // namespace sim
