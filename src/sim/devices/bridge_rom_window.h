// A stretch of the top of 4 GiB that a south bridge decodes for the ROM.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"

namespace sim {

struct RomWindow {
    uint32_t first;
    uint32_t last;  // inclusive
    constexpr bool contains(uint32_t address) const { return address >= first && address <= last; }
};

// A decode-enable bit of a bridge register and the window it opens.
struct RomDecodeBit {
    uint16_t mask;
    RomWindow window;
};

// The reset vector's 64 KiB, decoded by every bridge whatever its registers
// say, or the processor could not fetch its first instruction.
inline constexpr RomWindow boot_window{0xFFFF0000u, 0xFFFFFFFFu};

// True when every 4 KiB unit of the flash (the top `flash_size` bytes of
// 4 GiB) is decoded and a write to it would reach the part. Without a gate no
// write reaches the part.
bool rom_writes_enabled(const RomGate* gate, uint32_t flash_size);

}  // namespace sim
