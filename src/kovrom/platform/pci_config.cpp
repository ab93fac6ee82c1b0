/*
 * An access writes the configuration address first and then moves the data through the data port,
 * so nothing may write another address between the two steps.
 */
#include "kovrom/platform/pci_config.h"

#include "kovrom/machine.h"

namespace kovrom {

uint16_t pci_read_word(PciConfigAddress address, uint8_t offset) {
    machine::out32(pci_address_port, address);
    // Only the two word lanes exist; an odd offset would straddle a lane.
    return machine::in16(static_cast<uint16_t>(pci_data_port + (offset & 2)));
}

uint8_t pci_read_byte(PciLocation location, uint8_t reg) {
    machine::out32(pci_address_port, pci_config_address(location, reg));
    // The address drops the low two bits of the register number and the port adds them back:
    // register 41h is read at 0CFDh.
    return machine::in8(static_cast<uint16_t>(pci_data_port + (reg & 3)));
}

void pci_write_byte(PciLocation location, uint8_t reg, uint8_t value) {
    machine::out32(pci_address_port, pci_config_address(location, reg));
    machine::out8(static_cast<uint16_t>(pci_data_port + (reg & 3)), value);
}

uint8_t pci_update_byte(PciLocation location, uint8_t reg, uint8_t clear_mask, uint8_t set_mask) {
    const uint8_t value =
        static_cast<uint8_t>((pci_read_byte(location, reg) & ~clear_mask) | set_mask);
    pci_write_byte(location, reg, value);
    return value;
}

}  // namespace kovrom
