// A ROM gate that decodes the whole top of 4 GiB and lets every write
// through on the LPC bus: for tests that drive a flash part directly, with
// no south bridge model deciding anything.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"

namespace kovrom_test {

class OpenRomGate final : public sim::RomGate {
  public:
    bool rom_decoded(uint32_t) const override { return true; }
    bool rom_write_enabled(uint32_t) const override { return true; }
    sim::BusKind rom_bus() const override { return sim::BusKind::rom_lpc; }
};

}  // namespace kovrom_test
