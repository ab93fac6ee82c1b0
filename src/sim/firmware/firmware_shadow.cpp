#include "sim/firmware/firmware_shadow.h"

#include <algorithm>

namespace sim {

FirmwareShadow::FirmwareShadow(std::span<const uint8_t> flash,
                               const std::map<uint16_t, uint8_t>& overrides) {
    const size_t take = std::min<size_t>(flash.size(), size);
    std::copy(flash.end() - take, flash.end(), bytes_.end() - take);
    for (const auto& [offset, value] : overrides) bytes_[offset] = value;
}

}  // namespace sim
