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

    MemoryMap() { resolve(); }
    MemoryMap(const MemoryMap&) = delete;
    MemoryMap& operator=(const MemoryMap&) = delete;

    // Devices receive full physical addresses.
    void map(uint32_t first, uint32_t last, MemoryDevice& device, BusKind kind);
    void unmap(const MemoryDevice& device);
    // Nothing mapped, as a new map (the tables keep their storage).
    void clear();

    // The region answering `address`, or nullptr. Its first and last are those
    // of the stretch where that device answers (a mapping cut by a later one
    // answers in pieces).
    const Region* find(uint32_t address) const {
        const Region& r = stretch(address);
        return r.device ? &r : nullptr;
    }
    // The stretch holding `address`: its device, or none where nothing is
    // mapped (then of kind memory). Every memory cycle asks, and a program
    // works in one place for long (a poll, a copy): the last stretch found is
    // tried first.
    const Region& stretch(uint32_t address) const {
        if (address - found_first_ > found_span_) [[unlikely]]
            find_stretch(address);
        return *last_found_;
    }

  private:
    // Recomputes the stretches from the mappings, after every map and unmap.
    void resolve();
    std::vector<Region>::const_iterator search(uint32_t address) const;
    [[gnu::noinline]] void find_stretch(uint32_t address) const;

    std::vector<Region> mapped_;  // in the order mapped
    // Who answers where: disjoint stretches in address order covering all of
    // 4 GiB, with no device where nothing is mapped.
    std::vector<Region> stretches_;
    mutable const Region* last_found_ = nullptr;
    // Its first address and last - first, kept beside it for the one test.
    mutable uint32_t found_first_ = 0;
    mutable uint32_t found_span_ = 0;
};

}  // namespace sim
