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
    // Nothing mapped, as a new port space (the table keeps its storage).
    void clear();

    const Target& at(uint16_t port) const { return targets_[index_[port]]; }

  private:
    // A board maps a few dozen ranges: each port holds the number of its
    // mapping (0 = unmapped), so a fresh machine fills 64 KiB, not a
    // pointer-sized entry per port.
    std::vector<uint8_t> index_;
    std::vector<Target> targets_;
};

}  // namespace sim
