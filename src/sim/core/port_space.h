// The I/O port space: which device answers which port, and at what cost.
// Unmapped ports read all ones and ignore writes, as on an ISA bus.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/core/bus_device.h"

namespace sim {

class PortSpace {
  public:
    struct Target {
        IoDevice* device = nullptr;
        BusKind kind = BusKind::io;
        bool byte_wide = true;  // an 8-bit device: wider accesses are split
    };

    PortSpace();

    // Maps ports first .. first + count - 1 to `device`. A byte-wide device
    // sees a 16- or 32-bit access as byte accesses to consecutive ports (as
    // the bus splits them); a wide device sees the access whole.
    void map(uint16_t first, unsigned count, IoDevice& device, BusKind kind, bool byte_wide = true);
    void unmap(uint16_t first, unsigned count);

    const Target& at(uint16_t port) const { return targets_[port]; }

  private:
    std::vector<Target> targets_;
};

}  // namespace sim
