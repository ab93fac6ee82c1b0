// Chipset configuration registers behind index port 22h and data port 23h.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t port22_index_port = 0x22;
inline constexpr uint16_t port22_data_port = 0x23;

// Selects `index`, reads it, writes (value & ~clear_mask) | set_mask back
// through the data port without selecting the index again.
void update_port22_register(uint8_t index, uint8_t clear_mask, uint8_t set_mask);

}  // namespace kovrom
