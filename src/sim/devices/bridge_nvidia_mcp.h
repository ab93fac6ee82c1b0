// nVIDIA MCP south bridge 10DE:01B2. No datasheet describes its ROM
// registers; related nForce bridges keep a ROM write enable in a single
// configuration bit. The model assumes register 45h bit 0 (configurable per
// board) and decodes the whole ROM, as no source says otherwise.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

struct RegisterBit {
    uint8_t reg;
    uint8_t mask;
    bool operator==(const RegisterBit&) const = default;
};

class NvidiaMcpBridge final : public PciFunction, public RomGate {
  public:
    static constexpr RegisterBit assumed_write_enable{0x45, 0x01};

    NvidiaMcpBridge(const PciFunctionIdentity& identity, RegisterBit write_enable)
        : PciFunction(identity), write_enable_(write_enable) {}

    bool rom_decoded(uint32_t) const override { return true; }
    bool rom_write_enabled(uint32_t) const override {
        return (space_[write_enable_.reg] & write_enable_.mask) != 0;
    }
    BusKind rom_bus() const override { return BusKind::rom_lpc; }

  private:
    RegisterBit write_enable_;
};

}  // namespace sim
