#include "sim/devices/keyboard_controller.h"

#include "sim/core/run_end.h"

namespace sim {

namespace {

// Status bits.
constexpr uint8_t output_buffer_full = 0x01;
constexpr uint8_t input_buffer_full = 0x02;
constexpr uint8_t system_flag = 0x04;      // set once the power-on self test passed
constexpr uint8_t command_written = 0x08;  // last write went to port 64h
constexpr uint8_t not_inhibited = 0x10;

constexpr uint8_t read_output_port = 0xD0;
constexpr uint8_t write_output_port = 0xD1;

// Commands F0h..FFh pulse output port bits 3..0 low for those command bits
// that are 0. Bit 0 is the processor's reset line; FFh pulses nothing.
bool pulses_reset_line(uint8_t command) {
    return command >= 0xF0 && (command & 0x01) == 0;
}

[[noreturn]] void reset_line_pulled(const char* how) {
    throw RunStop{RunEnd::reset, how};
}

}  // namespace

KeyboardController::KeyboardController(const VirtualClock& clock, uint64_t busy_ns, bool a20_open,
                                       bool input_stuck)
    : clock_(clock),
      busy_ns_(busy_ns),
      output_port_(a20_open ? 0xDF : 0xDD),
      a20_mask_(a20_mask_of(output_port_)),
      input_stuck_(input_stuck) {}

void KeyboardController::settle() {
    if (input_stuck_ || !input_full_ || clock_.now_ns() < ready_at_ns_) return;
    input_full_ = false;
    take(input_, input_is_command_);
}

uint32_t KeyboardController::io_read(uint16_t port, unsigned) {
    settle();
    if (port == status_port) {
        uint8_t status = system_flag | not_inhibited;
        if (output_full_) status |= output_buffer_full;
        if (input_full_ || input_stuck_) status |= input_buffer_full;
        if (last_write_command_) status |= command_written;
        return status;
    }
    output_full_ = false;
    return output_;
}

void KeyboardController::io_write(uint16_t port, uint32_t value, unsigned) {
    settle();
    // A byte still waiting is overwritten and never seen by the controller.
    input_ = static_cast<uint8_t>(value);
    input_is_command_ = port == status_port;
    const bool resets = input_is_command_ ? pulses_reset_line(input_)
                                          : output_port_written_ && (input_ & 0x01) == 0;
    if (resets) reset_requested_ = true;
    output_port_written_ = input_is_command_ && input_ == write_output_port;
    last_write_command_ = input_is_command_;
    input_full_ = true;
    ready_at_ns_ = clock_.now_ns() + busy_ns_;
}

void KeyboardController::take(uint8_t byte, bool command) {
    if (!command) {
        if (expect_output_port_) {
            expect_output_port_ = false;
            set_output_port(byte);
        }
        // Otherwise the byte is for the keyboard, which the model leaves out.
        return;
    }
    expect_output_port_ = false;
    if (byte == write_output_port) {
        expect_output_port_ = true;
    } else if (byte == read_output_port) {
        output_ = output_port_;
        output_full_ = true;
    } else if (pulses_reset_line(byte)) {
        reset_line_pulled("keyboard controller pulsed the reset line");
    }
    // Other commands (configuration, self tests) are accepted and ignored.
}

void KeyboardController::set_output_port(uint8_t value) {
    output_port_ = value;
    a20_mask_ = a20_mask_of(value);
    if ((value & 0x01) == 0)
        reset_line_pulled("keyboard controller output port holds the reset line low");
}

}  // namespace sim
