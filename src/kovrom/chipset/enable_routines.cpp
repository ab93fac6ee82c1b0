#include "kovrom/chipset/enable_routines.h"

#include "kovrom/chipset/port22_config.h"
#include "kovrom/chipset/super_io.h"
#include "kovrom/platform/pci_config.h"

namespace kovrom {

namespace {

void set_bits(PciLocation bridge, uint8_t reg, uint8_t bits) {
    pci_update_byte(bridge, reg, 0x00, bits);
}

}  // namespace

// Rx43 bits 7/6 decode FFFE0000-FFFEFFFF and FFF80000-FFFDFFFF; Rx40 bit 0
// lets writes through to the ROM.
bool enable_via_686(PciLocation bridge) {
    set_bits(bridge, 0x43, 0xC0);
    set_bits(bridge, 0x40, 0x01);
    return true;
}

// The later VIA bridges moved the ROM write enable to Rx40 bit 4.
bool enable_via_8233(PciLocation bridge) {
    set_bits(bridge, 0x43, 0xC0);
    set_bits(bridge, 0x40, 0x10);
    return true;
}

// 4Ch is the ISA I/O recovery timer; the BIOS chip-select write enable
// (bit 2) and the extended/lower BIOS decode (bits 7/6) are in XBCS at 4Eh.
// Updating 4Ch alone would leave the ROM read-only while the update went on
// as if it could write, so XBCS gets the same bits too.
bool enable_piix4(PciLocation bridge) {
    set_bits(bridge, 0x4C, 0xC4);
    set_bits(bridge, 0x4E, 0xC4);
    return true;
}

// BIOS_CNTL bit 0 (BIOSWE), then FWH_DEC_EN1 bits 7/6 for the top 1 MiB.
// With BIOS lock enable (bit 1) set by the firmware, turning BIOSWE on raises
// an SMI whose handler may turn it off again: then no command would reach the
// part, so the bit is read back.
bool enable_ich(PciLocation bridge) {
    set_bits(bridge, 0x4E, 0x01);
    set_bits(bridge, 0xE3, 0xC0);
    return (pci_read_byte(bridge, 0x4E) & 0x01) != 0;
}

// Reg 40h opens the BIOS decode; reg 45h bit 6 is the flash write enable and
// bit 7 must go off with it in the same write; the Super I/O's flash
// interface has a write enable of its own.
bool enable_sis(PciLocation bridge) {
    set_bits(bridge, 0x40, 0x01);
    pci_update_byte(bridge, 0x45, 0x80, 0x40);
    sio_write_register_24(0x04);
    return true;
}

bool enable_nvidia_mcp(PciLocation bridge) {
    set_bits(bridge, 0x45, 0x01);
    return true;
}

// Index 51h bit 3 set keeps the ROM write-protected. Its registers are
// reached through ports 22h/23h, not at the bridge's location.
bool enable_st_client(PciLocation) {
    update_port22_register(0x51, 0x08, 0x00);
    return true;
}

}  // namespace kovrom
