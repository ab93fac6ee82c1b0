// VIA VT82C686A/B south bridge, function 0. Rx40 bit 0 lets writes through to
// the ROM; Rx43 bits 7/6/5 add the decode windows below the top 64 KiB.
#pragma once

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class Via686Bridge final : public PciFunction, public RomGate {
  public:
    // The datasheet gives no power-on values for Rx40/Rx43; both start at 0
    // and a board profile sets what its firmware left.
    explicit Via686Bridge(const PciFunctionIdentity& identity) : PciFunction(identity) {}

    bool rom_decoded(uint32_t address) const override;
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override { return BusKind::rom_isa; }
};

}  // namespace sim
