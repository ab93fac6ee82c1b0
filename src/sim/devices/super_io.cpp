/*
 * Runs a two-state port pair: while locked, index port writes feed the key matcher and reads give
 * FFh; once unlocked, the pair selects and accesses registers. The listener is called after writes
 * in either state.
 */
#include "sim/devices/super_io.h"

namespace sim {

namespace {

constexpr uint8_t entry_key[] = {0x87, 0x01, 0x55, 0x55};
constexpr uint8_t config_control = 0x02;
constexpr uint8_t return_to_wait_for_key = 0x02;

}  // namespace

void SuperIo::preset(const std::map<uint8_t, uint8_t>& registers) {
    for (const auto& [index, value] : registers) registers_[index] = value;
}

// After 87h 01h, another 87h fails against 55h but counts as a first match, so 01h 55h 55h then
// completes the key. Clearing the count on success keeps the array index below 4.
void SuperIo::key_byte(uint8_t value) {
    if (value == entry_key[key_matched_]) {
        ++key_matched_;
    } else {
        // A wrong byte restarts the sequence; it may itself begin a new one.
        key_matched_ = value == entry_key[0] ? 1 : 0;
    }
    if (key_matched_ == sizeof entry_key) {
        configuring_ = true;
        key_matched_ = 0;
    }
}

uint32_t SuperIo::io_read(uint16_t port, unsigned) {
    if (!configuring_) return 0xFF;
    return port == index_port ? index_ : registers_[index_];
}

void SuperIo::io_write(uint16_t port, uint32_t value, unsigned) {
    const auto byte = static_cast<uint8_t>(value);
    if (!configuring_) {
        if (port == index_port) key_byte(byte);
    } else if (port == index_port) {
        index_ = byte;
    } else if (index_ == config_control) {
        // Configure control acts and is not stored.
        if (byte & return_to_wait_for_key) configuring_ = false;
    } else {
        registers_[index_] = byte;
    }
    if (listener_) listener_();
}

}  // namespace sim
