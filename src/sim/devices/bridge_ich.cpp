/*
 * Models a lockable BIOS write gate: configuration writes land in the register space, with
 * BIOS_CNTL filtered on the way, and the ROM queries read those registers afresh at each call.
 */
#include "sim/devices/bridge_ich.h"

#include "sim/devices/bridge_rom_window.h"

namespace sim {

namespace {

constexpr uint8_t bios_cntl = 0x4E;
constexpr uint8_t fwh_dec_en1 = 0xE3;
constexpr uint8_t bioswe = 0x01;
constexpr uint8_t ble = 0x02;
constexpr uint32_t top_window_first = 0xFFF80000u;
constexpr uint32_t window_size = 0x80000u;
constexpr uint32_t register_space_below = 0x400000u;

}  // namespace

IchBridge::IchBridge(const PciFunctionIdentity& identity, bool smi_clears_bioswe)
    : PciFunction(identity), smi_clears_bioswe_(smi_clears_bioswe) {
    space_[fwh_dec_en1] = 0xFF;
}

void IchBridge::register_write(uint8_t reg, uint8_t value) {
    if (reg != bios_cntl) {
        space_[reg] = value;
        return;
    }
    const uint8_t old = space_[bios_cntl];
    uint8_t next = static_cast<uint8_t>(value | (old & ble));  // BLE is sticky
    // Judged by the old BLE, so a write that sets BLE and BIOSWE together raises nothing. From
    // 02h, writing 01h counts one SMI and stores 02h if the handler clears BIOSWE, otherwise 03h.
    if ((old & ble) && !(old & bioswe) && (value & bioswe)) {
        ++smi_count_;
        if (smi_clears_bioswe_) next = static_cast<uint8_t>(next & ~bioswe);
    }
    space_[bios_cntl] = next;
}

bool IchBridge::rom_decoded(uint32_t address) const {
    if (boot_window.contains(address)) return true;
    for (unsigned k = 0; k < 8; ++k) {
        if (!(space_[fwh_dec_en1] & (0x80 >> k))) continue;
        // For k = 1 (bit 6) this gives FFF00000h, with its register space at FFB00000h.
        const uint32_t first = top_window_first - k * window_size;
        const uint32_t registers = first - register_space_below;
        // Comparing the distance from the start avoids an end address: for k = 0, first +
        // window_size would wrap to 0 and nothing would match.
        if ((address >= first && address - first < window_size) ||
            (address >= registers && address - registers < window_size)) {
            return true;
        }
    }
    return false;
}

bool IchBridge::rom_write_enabled(uint32_t address) const {
    return rom_decoded(address) && (space_[bios_cntl] & bioswe);
}

}  // namespace sim
