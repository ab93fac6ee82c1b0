/*
 * Keeps 256 byte registers behind an index and data port pair; the selected index lasts until the
 * next index write, and the listener hears index writes too.
 */
#include "sim/devices/port22_config.h"

namespace sim {

void Port22Config::preset(const std::map<uint8_t, uint8_t>& registers) {
    for (const auto& [index, value] : registers) registers_[index] = value;
}

uint32_t Port22Config::io_read(uint16_t port, unsigned) {
    return port == index_port ? 0xFF : registers_[index_];
}

void Port22Config::io_write(uint16_t port, uint32_t value, unsigned) {
    if (port == index_port) {
        index_ = static_cast<uint8_t>(value);
    } else {
        registers_[index_] = static_cast<uint8_t>(value);
    }
    if (listener_) listener_();
}

}  // namespace sim
