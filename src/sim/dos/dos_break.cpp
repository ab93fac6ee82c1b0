// How DOS meets Ctrl-C and Ctrl-Break: the keyboard interrupt that brings
// keys into the BIOS buffer, the check at the start of a call, INT 23h, and
// key input through AH=08h.
#include <string>

#include "sim/core/run_end.h"
#include "sim/dos/dos.h"

namespace sim {

namespace {

constexpr uint8_t ctrl_c_code = 0x03;

// With BREAK off DOS looks for a break only during console, printer and
// serial I/O; 06h and 07h never look.
bool console_function(uint8_t function) {
    switch (function) {
        case 0x01:
        case 0x02:
        case 0x03:
        case 0x04:
        case 0x05:
        case 0x08:
        case 0x09:
        case 0x0A:
        case 0x0C:
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<FarPointer> Dos::key_interrupt(const TypedKey& key) {
    if (!key.ctrl_break) {
        keys_.push(std::string(1, static_cast<char>(key.character)));
        return std::nullopt;
    }
    keys_.flush_for_ctrl_break();
    const FarPointer handler = vectors_.get(InterruptTable::ctrl_break);
    if (handler != InterruptTable::dos_ctrl_break_handler) return handler;
    break_flag_ = true;
    return std::nullopt;
}

std::optional<FarPointer> Dos::keyboard_interrupts(uint64_t cycle) {
    while (const std::optional<TypedKey> key = keys_.take_pressed(cycle, console_.bytes().size()))
        if (const std::optional<FarPointer> handler = key_interrupt(*key)) return handler;
    return std::nullopt;
}

std::optional<FarPointer> Dos::break_check(uint8_t function) {
    if (function == 0x06 || function == 0x07) return std::nullopt;
    if (!break_on_ && !console_function(function)) return std::nullopt;
    const bool by_flag = break_flag_;
    if (!by_flag && keys_.head() != ctrl_c_code) return std::nullopt;
    if (by_flag)
        break_flag_ = false;
    else
        keys_.read_key();
    for (uint8_t c : {'^', 'C', '\r', '\n'}) console_.print_char(c);
    const FarPointer handler = vectors_.get(InterruptTable::ctrl_c);
    if (handler != InterruptTable::interpreter_ctrl_c) return handler;
    terminate(0);
    throw RunStop{RunEnd::exit, by_flag ? "the program was ended by Ctrl-Break"
                                        : "the program was ended by Ctrl-C"};
}

Dos::KeyInput Dos::read_key() {
    for (;;) {
        if (!keys_.empty()) return KeyInput{keys_.read_key(), 0, {}};
        // The BIOS waits with interrupts enabled until a key comes.
        const std::optional<TypedKey> next = keys_.take_next_pressed();
        // None left to press: the empty buffer's read stops the run.
        if (!next) return KeyInput{keys_.read_key(), 0, {}};
        if (const std::optional<FarPointer> handler = key_interrupt(*next))
            return KeyInput{std::nullopt, InterruptTable::ctrl_break, *handler};
        if (const std::optional<FarPointer> handler = break_check(0x08))
            return KeyInput{std::nullopt, InterruptTable::ctrl_c, *handler};
    }
}

}  // namespace sim
