// PCI configuration mechanism #1: a 32-bit configuration address at port
// 0CF8h, then the data at ports 0CFCh-0CFFh. The only code that touches
// configuration space.
#pragma once

#include <stdint.h>

namespace kovrom {

// Bit 31 enable, 23-16 bus, 15-11 device, 10-8 function, 7-2 register.
using PciConfigAddress = uint32_t;
// Bits 23-8 of a PciConfigAddress: bus in the high byte, device * 8 +
// function in the low byte.
using PciLocation = uint16_t;

inline constexpr uint16_t pci_address_port = 0x0CF8;
inline constexpr uint16_t pci_data_port = 0x0CFC;
inline constexpr PciConfigAddress pci_enable_bit = 0x80000000u;

inline constexpr PciLocation pci_location_of(PciConfigAddress address) {
    return static_cast<PciLocation>(address >> 8);
}

// The address of the aligned 32-bit register that holds byte `reg`.
inline constexpr PciConfigAddress pci_config_address(PciLocation location, uint8_t reg) {
    return pci_enable_bit | (static_cast<uint32_t>(location) << 8) | (reg & 0xFCu);
}

// The 16-bit value at byte `offset` (0 or 2) of the register at `address`.
uint16_t pci_read_word(PciConfigAddress address, uint8_t offset);
uint8_t pci_read_byte(PciLocation location, uint8_t reg);
void pci_write_byte(PciLocation location, uint8_t reg, uint8_t value);
// Read, (old & ~clear_mask) | set_mask, write back; returns the new value.
uint8_t pci_update_byte(PciLocation location, uint8_t reg, uint8_t clear_mask, uint8_t set_mask);

}  // namespace kovrom
