/*
 * Lays the identity out in configuration space once, then guards those bytes on both write paths.
 * Bus writes go through the virtual register_write, where a model can add behaviour, while presets
 * are stored directly.
 */
#include "sim/devices/pci_function.h"

namespace sim {

PciFunction::PciFunction(const PciFunctionIdentity& identity) : identity_(identity) {
    // Multi-byte values are stored low byte first: vendor 8086h puts 86h at 00h and 80h at 01h.
    space_[0x00] = static_cast<uint8_t>(identity.vendor_id);
    space_[0x01] = static_cast<uint8_t>(identity.vendor_id >> 8);
    space_[0x02] = static_cast<uint8_t>(identity.device_id);
    space_[0x03] = static_cast<uint8_t>(identity.device_id >> 8);
    space_[0x08] = identity.revision;
    space_[0x09] = static_cast<uint8_t>(identity.class_code);
    space_[0x0A] = static_cast<uint8_t>(identity.class_code >> 8);
    space_[0x0B] = static_cast<uint8_t>(identity.class_code >> 16);
    space_[0x0E] = identity.header_type;
}

// Vendor, device, revision, class code and header type are hard-wired.
bool PciFunction::identity_byte(uint8_t reg) {
    return reg <= 0x03 || (reg >= 0x08 && reg <= 0x0B) || reg == 0x0E;
}

void PciFunction::config_write(uint8_t reg, uint8_t value) {
    if (!identity_byte(reg)) register_write(reg, value);
}

// Skipping register_write keeps a model's side effects from acting on start-up values.
void PciFunction::preset(const std::map<uint8_t, uint8_t>& registers) {
    for (const auto& [reg, value] : registers) {
        if (!identity_byte(reg)) space_[reg] = value;
    }
}

}  // namespace sim
