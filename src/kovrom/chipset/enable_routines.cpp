#include "kovrom/chipset/enable_routines.h"

#include "kovrom/chipset/port22_config.h"
#include "kovrom/chipset/super_io.h"
#include "kovrom/platform/pci_config.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

PciLocation found_bridge() {
    return pci_location_of(run.chipset.chipset_address);
}

void set_bits(uint8_t reg, uint8_t bits) {
    pci_update_byte(found_bridge(), reg, 0x00, bits);
}

}  // namespace

// Rx43 bits 7/6 decode FFFE0000-FFFEFFFF and FFF80000-FFFDFFFF; Rx40 bit 0
// lets writes through to the ROM.
void enable_via_686() {
    set_bits(0x43, 0xC0);
    set_bits(0x40, 0x01);
}

// The later VIA bridges moved the ROM write enable to Rx40 bit 4.
void enable_via_8233() {
    set_bits(0x43, 0xC0);
    set_bits(0x40, 0x10);
}

// 4Ch is the ISA I/O recovery timer; the BIOS chip-select write enable
// (bit 2) and the extended/lower BIOS decode (bits 7/6) are in XBCS at 4Eh.
// Updating 4Ch alone would leave the ROM read-only while the update went on
// as if it could write, so XBCS gets the same bits too.
void enable_piix4() {
    set_bits(0x4C, 0xC4);
    set_bits(0x4E, 0xC4);
}

// BIOS_CNTL bit 0 (BIOSWE), then FWH_DEC_EN1 bits 7/6 for the top 1 MiB.
// With BIOS lock enable (bit 1) set by the firmware, turning BIOSWE on raises
// an SMI whose handler may turn it off again: then no command would reach the
// part, so the bit is read back.
void enable_ich() {
    set_bits(0x4E, 0x01);
    set_bits(0xE3, 0xC0);
    if ((pci_read_byte(found_bridge(), 0x4E) & 0x01) == 0) run.chipset.rom_write_refused = true;
}

// Reg 40h opens the BIOS decode; reg 45h bit 6 is the flash write enable and
// bit 7 must go off with it in the same write; the Super I/O's flash
// interface has a write enable of its own.
void enable_sis() {
    set_bits(0x40, 0x01);
    pci_update_byte(found_bridge(), 0x45, 0x80, 0x40);
    sio_write_register_24(0x04);
}

void enable_nvidia_mcp() {
    set_bits(0x45, 0x01);
}

// Index 51h bit 3 set keeps the ROM write-protected.
void enable_st_client() {
    update_port22_register(0x51, 0x08, 0x00);
}

}  // namespace kovrom
