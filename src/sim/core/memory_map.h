// The physical memory map: ranges of the 32-bit address space, each answered
// by one device at the cost of its bus kind. A later mapping covers an earlier
// one where they overlap. Unmapped addresses read FFh and ignore writes.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/core/bus_device.h"

namespace sim {

class MemoryMap {
  public:
    struct Region {
        uint32_t first = 0;
        uint32_t last = 0;  // inclusive, so a range may end at FFFFFFFFh
        MemoryDevice* device = nullptr;
        BusKind kind = BusKind::memory;
    };

    // Devices receive full physical addresses.
    void map(uint32_t first, uint32_t last, MemoryDevice& device, BusKind kind);
    void unmap(const MemoryDevice& device);

    // The region answering `address`, or nullptr.
    const Region* find(uint32_t address) const;

  private:
    std::vector<Region> regions_;
};

}  // namespace sim
