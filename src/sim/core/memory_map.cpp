#include "sim/core/memory_map.h"

#include <algorithm>

namespace sim {

void MemoryMap::map(uint32_t first, uint32_t last, MemoryDevice& device, BusKind kind) {
    regions_.push_back(Region{first, last, &device, kind});
}

void MemoryMap::unmap(const MemoryDevice& device) {
    std::erase_if(regions_, [&](const Region& r) { return r.device == &device; });
}

const MemoryMap::Region* MemoryMap::find(uint32_t address) const {
    for (auto it = regions_.rbegin(); it != regions_.rend(); ++it)
        if (address >= it->first && address <= it->last) return &*it;
    return nullptr;
}

}  // namespace sim
