/*
 * Flattens overlapping mappings into sorted, disjoint stretches, so that a lookup is a binary
 * search. Each change rebuilds them all and refills the one-entry cache that points into them. A
 * Region pointer got earlier is therefore good only until the next change.
 */
#include "sim/core/memory_map.h"

#include <algorithm>

namespace sim {

void MemoryMap::map(uint32_t first, uint32_t last, MemoryDevice& device, BusKind kind) {
    mapped_.push_back(Region{first, last, &device, kind});
    resolve();
}

void MemoryMap::unmap(const MemoryDevice& device) {
    std::erase_if(mapped_, [&](const Region& r) { return r.device == &device; });
    resolve();
}

void MemoryMap::clear() {
    mapped_.clear();
    resolve();
}

void MemoryMap::resolve() {
    // Every address where the answer may change: each mapping's first byte
    // and the byte after its last.
    std::vector<uint64_t> starts{0};
    for (const Region& r : mapped_) {
        starts.push_back(r.first);
        // In 64 bits a last of FFFFFFFFh gives 100000000h, dropped below, instead of wrapping to
        // 0.
        starts.push_back(uint64_t{r.last} + 1);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    while (starts.back() > 0xFFFFFFFFull) starts.pop_back();

    stretches_.clear();
    for (size_t i = 0; i < starts.size(); ++i) {
        const auto first = static_cast<uint32_t>(starts[i]);
        const auto last =
            static_cast<uint32_t>(i + 1 < starts.size() ? starts[i + 1] - 1 : uint64_t{0xFFFFFFFF});
        Region answer{first, last, nullptr, BusKind::memory};
        // The latest mapping over the stretch answers it.
        for (auto it = mapped_.rbegin(); it != mapped_.rend(); ++it) {
            // No mapping begins or ends inside a stretch, so testing its first byte settles all of
            // it.
            if (first >= it->first && first <= it->last) {
                answer.device = it->device;
                answer.kind = it->kind;
                break;
            }
        }
        // With A at 0-FFh and a later B at 40h-7Fh, the stretches are A, B, A, none.
        const bool joins = !stretches_.empty() && stretches_.back().device == answer.device &&
                           stretches_.back().kind == answer.kind;
        if (joins)
            stretches_.back().last = last;
        else
            stretches_.push_back(answer);
    }
    last_found_ = nullptr;
    // The cached range still describes the replaced stretches; address 0 always lies in a new one.
    find_stretch(0);
}

void MemoryMap::find_stretch(uint32_t address) const {
    last_found_ = &*search(address);
    found_first_ = last_found_->first;
    // Last minus first, as the length of a full 4 GiB stretch would not fit 32 bits.
    found_span_ = last_found_->last - last_found_->first;
}

std::vector<MemoryMap::Region>::const_iterator MemoryMap::search(uint32_t address) const {
    // The first stretch that ends at or above the address holds it.
    return std::lower_bound(stretches_.begin(), stretches_.end(), address,
                            [](const Region& r, uint32_t a) { return r.last < a; });
}

}  // namespace sim
