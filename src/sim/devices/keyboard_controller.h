// The 8042 keyboard controller at ports 60h (data) and 64h (status/command),
// as far as the system side uses it: the output port (bit 0 = reset line held
// high, bit 1 = A20 gate), the pulse commands and the input buffer.
//
// A byte written to either port sits in the input buffer (status bit 1) until
// the controller's firmware takes it, a short while later. A byte written
// while the buffer is still full replaces the one waiting there, which is
// lost: that is why software waits for bit 1 to clear.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"
#include "sim/core/virtual_clock.h"

namespace sim {

class KeyboardController : public IoDevice {
  public:
    static constexpr uint16_t data_port = 0x60;
    static constexpr uint16_t status_port = 0x64;

    // `busy_ns`: how long a written byte stays in the input buffer.
    // `input_stuck`: a controller whose firmware never takes a byte (hung, or
    // none fitted): the input buffer reads full from power-on, every byte
    // written is lost and no command is ever carried out.
    KeyboardController(const VirtualClock& clock, uint64_t busy_ns, bool a20_open,
                       bool input_stuck = false);

    uint32_t io_read(uint16_t port, unsigned width) override;
    // Throws RunStop{reset} when the controller pulls the reset line.
    void io_write(uint16_t port, uint32_t value, unsigned width) override;

    // Lets the controller take a waiting byte once its time has come. Called
    // by the machine as time passes; throws RunStop{reset} like io_write.
    void settle();
    bool busy() const { return input_full_; }
    // A byte that asks for a reset was written: a pulse command that pulls
    // the reset line, or an output-port value with bit 0 clear after D1;
    // whether or not the controller ever took it.
    bool reset_requested() const { return reset_requested_; }
    uint64_t ready_at_ns() const { return ready_at_ns_; }

    uint8_t output_port() const { return output_port_; }
    bool a20_open() const { return (output_port_ & 0x02) != 0; }
    // The address lines the A20 gate lets through: with it closed A20 is held
    // low (the 8086 wrap-around). Kept with the output port, since every
    // memory cycle applies it.
    uint32_t a20_mask() const { return a20_mask_; }

  private:
    void take(uint8_t byte, bool command);
    void set_output_port(uint8_t value);
    static uint32_t a20_mask_of(uint8_t output_port) {
        return (output_port & 0x02) ? ~uint32_t{0} : ~uint32_t{0x100000};
    }

    const VirtualClock& clock_;
    uint64_t busy_ns_;
    uint8_t output_port_;
    uint32_t a20_mask_;
    bool input_stuck_;
    bool input_full_ = false;
    bool input_is_command_ = false;
    uint8_t input_ = 0;
    uint64_t ready_at_ns_ = 0;
    bool output_full_ = false;
    uint8_t output_ = 0;
    bool last_write_command_ = false;
    bool expect_output_port_ = false;   // after command D1
    bool output_port_written_ = false;  // the last command written was D1
    bool reset_requested_ = false;
};

}  // namespace sim
