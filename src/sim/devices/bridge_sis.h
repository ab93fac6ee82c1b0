// SiS south bridge 1039:0008. Reg 40h holds the BIOS decode bits (extended
// and lower BIOS); reg 45h bit 6 is the flash write enable on 540/630-class
// bridges and takes effect only with bit 7 cleared. On these boards the flash
// write strobe also passes the Super I/O's flash ROM interface, whose own
// write enable (register 24h bit 2) must be on as well.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class SuperIo;

struct SisDecodeBits {
    // Which bits of reg 40h open the windows. The datasheet notes name the
    // register but not the bits: bit 0 for both is an assumption.
    uint8_t extended_bios = 0x01;  // FFF80000h-FFFDFFFFh
    uint8_t lower_bios = 0x01;     // FFFE0000h-FFFEFFFFh
};

class SisBridge final : public PciFunction, public RomGate {
  public:
    // `super_io` may be nullptr on a board whose flash is wired to the bridge alone.
    SisBridge(const PciFunctionIdentity& identity, const SisDecodeBits& decode,
              const SuperIo* super_io);

    bool rom_decoded(uint32_t address) const override;
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override { return BusKind::rom_isa; }

  private:
    SisDecodeBits decode_;
    const SuperIo* super_io_;
};

}  // namespace sim
