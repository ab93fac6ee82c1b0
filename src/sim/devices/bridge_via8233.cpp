#include "sim/devices/bridge_via8233.h"

namespace sim {

namespace {

constexpr uint32_t always_decoded_from = 0xFFF00000u;
constexpr uint32_t window_size = 0x80000u;
constexpr uint16_t vt8237_device = 0x3227;

}  // namespace

bool Via8233Bridge::rom_decoded(uint32_t address) const {
    if (address >= always_decoded_from) return true;
    // Assumed order: bit 6 is the window just below FFF00000h, bit 0 the
    // lowest of the seven.
    for (unsigned k = 0; k < 7; ++k) {
        const uint32_t first = always_decoded_from - (k + 1) * window_size;
        if ((space_[0x41] & (0x40 >> k)) && address >= first && address < first + window_size) {
            return true;
        }
    }
    return false;
}

bool Via8233Bridge::rom_write_enabled(uint32_t address) const {
    return rom_decoded(address) && (space_[0x40] & 0x10);
}

BusKind Via8233Bridge::rom_bus() const {
    // VT8237 Rx59 bit 7: cleared, all memory cycles (the ROM's too) go to LPC.
    if (identity().device_id == vt8237_device && (space_[0x59] & 0x80)) return BusKind::rom_isa;
    return BusKind::rom_lpc;
}

}  // namespace sim
