// Intel PIIX4 function 0. XBCS (4Eh-4Fh, power-on 0003h): bit 2 is the BIOS
// chip-select write enable; bit 6 decodes the lower BIOS (FFFE0000h), bit 7
// the extended BIOS (FFF80000h-FFFDFFFFh), bit 9 FFF00000h-FFF7FFFFh. 4Ch is
// IORT, the ISA I/O recovery timer (power-on 4Dh): it has nothing to do with
// the ROM.
#pragma once

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class Piix4Bridge final : public PciFunction, public RomGate {
  public:
    explicit Piix4Bridge(const PciFunctionIdentity& identity);

    uint16_t xbcs() const { return static_cast<uint16_t>(space_[0x4E] | space_[0x4F] << 8); }

    bool rom_decoded(uint32_t address) const override;
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override { return BusKind::rom_isa; }
};

}  // namespace sim
