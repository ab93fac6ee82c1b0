// VIA VT8233, VT8233C, VT8235 and VT8237 south bridges. Rx40 bit 4 lets
// writes through to the ROM. The top 1 MiB is always decoded; each of Rx41
// bits 6..0 adds a 512 KiB window further down. Rx43 is a plain register: no
// ROM meaning is known for it. On the VT8237, Rx59 bit 7 cleared sends ROM
// cycles to LPC (set, they go out on the ISA side).
#pragma once

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class Via8233Bridge final : public PciFunction, public RomGate {
  public:
    explicit Via8233Bridge(const PciFunctionIdentity& identity) : PciFunction(identity) {}

    bool rom_decoded(uint32_t address) const override;
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override;
};

}  // namespace sim
