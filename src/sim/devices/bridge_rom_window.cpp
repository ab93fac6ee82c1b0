/*
 * Checks the whole flash range against a bridge's gate, giving up at the first unit that fails.
 */
#include "sim/devices/bridge_rom_window.h"

namespace sim {

bool rom_writes_enabled(const RomGate* gate, uint32_t flash_size) {
    if (!gate || flash_size == 0) return false;
    const uint32_t base = static_cast<uint32_t>(0x100000000ull - flash_size);
    // A 32-bit counter would wrap from FFFFF000h to 0 and never end the loop.
    for (uint64_t address = base; address <= 0xFFFFFFFFull; address += 0x1000) {
        const auto a = static_cast<uint32_t>(address);
        if (!gate->rom_decoded(a) || !gate->rom_write_enabled(a)) return false;
    }
    return true;
}

}  // namespace sim
