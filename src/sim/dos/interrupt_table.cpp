/*
 * Reads and writes four-byte vectors one byte at a time, through the machine's memory when the
 * callbacks are set and in own_ otherwise.
 */
#include "sim/dos/interrupt_table.h"

namespace sim {

FarPointer InterruptTable::get(uint8_t vector) const {
    const uint32_t at = uint32_t{vector} * 4;
    auto word = [&](uint32_t address) {
        return static_cast<uint16_t>(byte(address) | (byte(address + 1) << 8));
    };
    return {word(at + 2), word(at)};
}

void InterruptTable::set(uint8_t vector, FarPointer handler) {
    // Vector 24h lies at 90h: 05D2:0C7F is stored there as 7F 0C D2 05, and get returns the words
    // in segment, offset order.
    const uint32_t at = uint32_t{vector} * 4;
    const uint8_t bytes[4] = {
        static_cast<uint8_t>(handler.offset), static_cast<uint8_t>(handler.offset >> 8),
        static_cast<uint8_t>(handler.segment), static_cast<uint8_t>(handler.segment >> 8)};
    for (uint32_t i = 0; i < 4; ++i) {
        if (poke_)
            poke_(at + i, bytes[i]);
        else
            own_[at + i] = bytes[i];
    }
}

void InterruptTable::install_dos_vectors() {
    set(ctrl_break, dos_ctrl_break_handler);
    set(terminate_address, interpreter_return);
    set(ctrl_c, interpreter_ctrl_c);
    set(critical_error, interpreter_critical_error);
}

}  // namespace sim
