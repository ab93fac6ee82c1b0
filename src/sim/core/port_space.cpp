/*
 * Gives each port a one-byte number into a table of distinct targets, so a lookup is two array
 * reads.
 */
#include "sim/core/port_space.h"

#include <algorithm>
#include <stdexcept>

namespace sim {

PortSpace::PortSpace() : index_(0x10000), targets_(1) {}

void PortSpace::map(uint16_t first, unsigned count, IoDevice& device, BusKind kind,
                    bool byte_wide) {
    const Target target{&device, kind, byte_wide};
    // Entry 0 stays the unmapped target; an equal target keeps its number.
    size_t number = 1;
    while (number < targets_.size() &&
           !(targets_[number].device == target.device && targets_[number].kind == target.kind &&
             targets_[number].byte_wide == target.byte_wide))
        ++number;
    if (number == targets_.size()) {
        if (number > 0xFF) throw std::length_error("more than 255 distinct port mappings");
        targets_.push_back(target);
    }
    // Ports past FFFFh are dropped: first FFFEh with count 4 maps two.
    for (unsigned i = 0; i < count && first + i < 0x10000u; ++i)
        index_[first + i] = static_cast<uint8_t>(number);
}

void PortSpace::clear() {
    std::fill(index_.begin(), index_.end(), 0);
    targets_.resize(1);
}

// The target keeps its table entry, so it still counts towards the 255.
void PortSpace::unmap(uint16_t first, unsigned count) {
    for (unsigned i = 0; i < count && first + i < 0x10000u; ++i) index_[first + i] = 0;
}

}  // namespace sim
