// Port 61h, system control port B: bits 3..0 are the speaker and timer-2
// gate latches; bit 4 is the refresh request toggle, which changes level
// every 15.085 us. Software without interrupts uses it as a time base.
#pragma once

#include <cstdint>

#include "sim/core/bus_device.h"
#include "sim/core/virtual_clock.h"

namespace sim {

class SystemControlPort : public IoDevice {
  public:
    static constexpr uint16_t port = 0x61;
    static constexpr uint64_t refresh_half_period_ns = 15'085;

    // `refresh_stuck`: the toggle never changes and reads 0, as on a board
    // whose refresh logic no longer drives it.
    explicit SystemControlPort(const VirtualClock& clock, bool refresh_stuck = false)
        : clock_(clock), refresh_stuck_(refresh_stuck) {}

    uint32_t io_read(uint16_t, unsigned) override {
        const bool refresh = !refresh_stuck_ && ((clock_.now_ns() / refresh_half_period_ns) & 1);
        return (latch_ & 0x0F) | (refresh ? 0x10 : 0x00);
    }
    void io_write(uint16_t, uint32_t value, unsigned) override { latch_ = value & 0x0F; }

  private:
    const VirtualClock& clock_;
    bool refresh_stuck_;
    uint8_t latch_ = 0;
};

// A port that takes writes and answers nothing (80h, the POST code port, and
// E0h): software writes there for an I/O delay.
class PortSink : public IoDevice {
  public:
    uint32_t io_read(uint16_t, unsigned) override { return 0xFF; }
    void io_write(uint16_t, uint32_t value, unsigned) override { last_ = value & 0xFF; }
    uint8_t last() const { return last_; }

  private:
    uint8_t last_ = 0;
};

}  // namespace sim
