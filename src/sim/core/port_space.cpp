#include "sim/core/port_space.h"

namespace sim {

PortSpace::PortSpace() : targets_(0x10000) {}

void PortSpace::map(uint16_t first, unsigned count, IoDevice& device, BusKind kind,
                    bool byte_wide) {
    for (unsigned i = 0; i < count && first + i < 0x10000u; ++i)
        targets_[first + i] = Target{&device, kind, byte_wide};
}

void PortSpace::unmap(uint16_t first, unsigned count) {
    for (unsigned i = 0; i < count && first + i < 0x10000u; ++i) targets_[first + i] = Target{};
}

}  // namespace sim
