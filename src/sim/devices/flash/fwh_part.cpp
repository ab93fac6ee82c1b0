/*
 * Runs the command cycles of a part that needs no unlock sequence: one write either picks what
 * reads return or arms an erase or program. The armed command waits in pending_ and the very next
 * write consumes it, as confirmation or as data. Failures gather in errors_, which status() joins
 * with the ready bit, while the base class does the array work and the timing.
 */
#include "sim/devices/flash/fwh_part.h"

namespace sim {

namespace {

constexpr uint8_t ready = 0x80;
constexpr uint8_t erase_error = 0x20;
constexpr uint8_t program_error = 0x10;
constexpr uint8_t block_locked = 0x02;
constexpr uint8_t clearable = 0x3A;  // bits 5, 4, 3 and 1

}  // namespace

uint8_t FwhPart::status() const {
    // While busy only bit 7 (0) is valid; the error bits show when done.
    return busy() ? 0x00 : static_cast<uint8_t>(ready | errors_);
}

uint8_t FwhPart::read(uint32_t offset) {
    switch (mode_) {
        case Mode::array:
            return array_[offset];
        case Mode::identifier:
            // Only the low two offset bits choose the code, so the codes repeat every four bytes
            // through the part.
            switch (offset & 0x3) {
                case 0:
                    return model_.manufacturer;
                case 1:
                    return model_.device;
                default:
                    return 0x00;
            }
        case Mode::status:
            return status();
    }
    return 0xFF;
}

void FwhPart::write(uint32_t offset, uint8_t value) {
    // A busy part takes no command (suspend is not modelled).
    if (busy()) return;
    // Disarmed before acting, so the second cycle is never read as a new command: after 40, a
    // write of FFh programs FFh instead of returning to array reads.
    const Pending pending = pending_;
    pending_ = Pending::none;
    if (pending == Pending::program) return program(offset, value);
    if (pending == Pending::erase) {
        if (value == 0xD0) return erase_block(offset);
        // A broken erase sequence: both error bits, as an improper command.
        errors_ |= erase_error | program_error;
        mode_ = Mode::status;
        return;
    }
    switch (value) {
        case 0xFF:
            mode_ = Mode::array;
            return;
        case 0x90:
            mode_ = Mode::identifier;
            return;
        case 0x70:
            mode_ = Mode::status;
            return;
        case 0x50:
            // The mode is left alone, so a part showing A2h (ready, erase error, locked) then
            // shows 80h, and array data returns only after FF.
            errors_ &= static_cast<uint8_t>(~clearable);
            return;
        case 0x20:
            pending_ = Pending::erase;
            mode_ = Mode::status;
            return;
        case 0x40:
        case 0x10:
            pending_ = Pending::program;
            mode_ = Mode::status;
            return;
        default:
            return;  // unknown commands are ignored
    }
}

void FwhPart::erase_block(uint32_t offset) {
    mode_ = Mode::status;
    EraseUnit unit{};
    if (!find_erase_unit(model_.sectors, offset, unit)) return;
    if (!erase_range(unit.first, unit.size, model_.times.block_erase_ns)) {
        errors_ |= block_locked | erase_error;
        return;
    }
    // Injected error bits are recorded at once but stay hidden until the erase ends, because
    // status() gives 00h while busy.
    errors_ |= faults_.fwh_status_bits;
}

void FwhPart::program(uint32_t offset, uint8_t value) {
    mode_ = Mode::status;
    switch (program_byte(offset, value)) {
        case Programmed::locked:
            errors_ |= block_locked | program_error;
            return;
        case Programmed::timed_out:
            // A firmware hub ends the operation itself and reports it.
            errors_ |= program_error;
            return;
        case Programmed::done:
            errors_ |= faults_.fwh_status_bits;
            return;
    }
}

}  // namespace sim
