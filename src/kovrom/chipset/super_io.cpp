#include "kovrom/chipset/super_io.h"

#include "kovrom/machine.h"

namespace kovrom {

namespace {

// The controller needs recovery time after every access to its ports.
void settle() {
    machine::io_pause();
    machine::io_pause();
}

void sio_out(uint16_t port, uint8_t value) {
    machine::out8(port, value);
    settle();
}

uint8_t sio_in(uint16_t port) {
    const uint8_t value = machine::in8(port);
    settle();
    return value;
}

}  // namespace

void sio_enter_config() {
    constexpr uint8_t entry_key[] = {0x87, 0x01, 0x55, 0x55};
    for (uint8_t key : entry_key) sio_out(sio_index_port, key);
}

void sio_exit_config() {
    // Configuration register 02h <- 02h returns the controller to normal mode.
    sio_out(sio_index_port, 0x02);
    sio_out(sio_data_port, 0x02);
}

void sio_write_register_24(uint8_t value) {
    sio_enter_config();
    sio_out(sio_index_port, 0x24);
    const uint8_t old = sio_in(sio_data_port);
    sio_out(sio_data_port, static_cast<uint8_t>((old & 0xFB) | value));
    sio_exit_config();
}

}  // namespace kovrom
