// "ST Client" south bridge 100E:55CC. Its ROM control is not in PCI
// configuration space but in the register file behind ports 22h/23h. No
// datasheet describes it: the model assumes index 51h bit 3 set means
// write-protected (configurable per board) and decodes the whole ROM.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class Port22Config;

class StClientBridge final : public PciFunction, public RomGate {
  public:
    static constexpr uint8_t assumed_protect_index = 0x51;
    static constexpr uint8_t assumed_protect_mask = 0x08;

    StClientBridge(const PciFunctionIdentity& identity, const Port22Config& registers,
                   uint8_t protect_index, uint8_t protect_mask)
        : PciFunction(identity),
          registers_(registers),
          protect_index_(protect_index),
          protect_mask_(protect_mask) {}

    bool rom_decoded(uint32_t) const override { return true; }
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override { return BusKind::rom_isa; }

  private:
    const Port22Config& registers_;
    uint8_t protect_index_;
    uint8_t protect_mask_;
};

}  // namespace sim
