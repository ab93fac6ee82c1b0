/*
 * Answers the ROM queries from two configuration registers, one choosing the decoded windows and
 * the other permitting writes.
 */
#include "sim/devices/bridge_via686.h"

#include "sim/devices/bridge_rom_window.h"

namespace sim {

namespace {

// With all three bits set (E0h), these windows and the boot window join into an unbroken top 1
// MiB.
constexpr RomDecodeBit rx43_windows[] = {
    {0x80, {0xFFFE0000u, 0xFFFEFFFFu}},
    {0x40, {0xFFF80000u, 0xFFFDFFFFu}},
    {0x20, {0xFFF00000u, 0xFFF7FFFFu}},
};

}  // namespace

bool Via686Bridge::rom_decoded(uint32_t address) const {
    if (boot_window.contains(address)) return true;
    for (const RomDecodeBit& bit : rx43_windows) {
        if ((space_[0x43] & bit.mask) && bit.window.contains(address)) return true;
    }
    return false;
}

bool Via686Bridge::rom_write_enabled(uint32_t address) const {
    // An undecoded address stays closed to writes even with the enable bit set.
    return rom_decoded(address) && (space_[0x40] & 0x01);
}

}  // namespace sim
