/*
 * Gates ROM writes in series: the address must be decoded, the bridge's own enable must be on, and
 * the Super I/O, where there is one, must agree.
 */
#include "sim/devices/bridge_sis.h"

#include "sim/devices/bridge_rom_window.h"
#include "sim/devices/super_io.h"

namespace sim {

namespace {

constexpr RomWindow extended_bios{0xFFF80000u, 0xFFFDFFFFu};
constexpr RomWindow lower_bios{0xFFFE0000u, 0xFFFEFFFFu};

}  // namespace

SisBridge::SisBridge(const PciFunctionIdentity& identity, const SisDecodeBits& decode,
                     const SuperIo* super_io)
    : PciFunction(identity), decode_(decode), super_io_(super_io) {}

bool SisBridge::rom_decoded(uint32_t address) const {
    if (boot_window.contains(address)) return true;
    // With the default decode bits, 01h in reg 40h opens both windows together.
    if ((space_[0x40] & decode_.extended_bios) && extended_bios.contains(address)) return true;
    return (space_[0x40] & decode_.lower_bios) && lower_bios.contains(address);
}

bool SisBridge::rom_write_enabled(uint32_t address) const {
    // Both bits are tested at once: 40h passes, while 00h and C0h block the write.
    if (!rom_decoded(address) || (space_[0x45] & 0xC0) != 0x40) return false;
    return !super_io_ || super_io_->flash_write_enabled();
}

}  // namespace sim
