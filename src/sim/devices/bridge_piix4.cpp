/*
 * Answers both ROM queries from the XBCS bytes in configuration space, keeping no decoded copy
 * that could go stale.
 */
#include "sim/devices/bridge_piix4.h"

#include "sim/devices/bridge_rom_window.h"

namespace sim {

namespace {

constexpr RomDecodeBit xbcs_windows[] = {
    {0x0040, {0xFFFE0000u, 0xFFFEFFFFu}},
    {0x0080, {0xFFF80000u, 0xFFFDFFFFu}},
    {0x0200, {0xFFF00000u, 0xFFF7FFFFu}},
};

constexpr uint16_t bios_write_enable = 0x0004;

}  // namespace

Piix4Bridge::Piix4Bridge(const PciFunctionIdentity& identity) : PciFunction(identity) {
    space_[0x4C] = 0x4D;
    // The low byte of XBCS: 03h leaves bits 2, 6 and 7 clear, so at power-on only the boot window
    // decodes and writes are blocked.
    space_[0x4E] = 0x03;
    space_[0x4F] = 0x00;
}

bool Piix4Bridge::rom_decoded(uint32_t address) const {
    if (boot_window.contains(address)) return true;
    for (const RomDecodeBit& bit : xbcs_windows) {
        // The mask needs the joined 16-bit value, since bit 9 lies in 4Fh.
        if ((xbcs() & bit.mask) && bit.window.contains(address)) return true;
    }
    return false;
}

bool Piix4Bridge::rom_write_enabled(uint32_t address) const {
    return rom_decoded(address) && (xbcs() & bios_write_enable);
}

}  // namespace sim
