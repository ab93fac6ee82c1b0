// The Super I/O controller's configuration registers at index port 2Eh and
// data port 2Fh, reached after its entry key.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t sio_index_port = 0x2E;
inline constexpr uint16_t sio_data_port = 0x2F;

void sio_enter_config();
void sio_exit_config();
// Bit 2 of register 24h is the flash ROM interface write enable.
void sio_write_register_24(uint8_t value);

}  // namespace kovrom
