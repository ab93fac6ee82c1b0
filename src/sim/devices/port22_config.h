// Chipset configuration registers behind index port 22h and data port 23h.
// No datasheet describes this register file: the model assumes that the
// index written to 22h stays selected for any number of data accesses at
// 23h, and that 22h reads back as all ones.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "sim/core/bus_device.h"

namespace sim {

class Port22Config final : public IoDevice {
  public:
    static constexpr uint16_t index_port = 0x22;
    static constexpr unsigned port_count = 2;

    void preset(const std::map<uint8_t, uint8_t>& registers);
    // Called after every write to the port pair.
    void on_write(std::function<void()> listener) { listener_ = std::move(listener); }
    uint8_t reg(uint8_t index) const { return registers_[index]; }

    uint32_t io_read(uint16_t port, unsigned width) override;
    void io_write(uint16_t port, uint32_t value, unsigned width) override;

  private:
    std::array<uint8_t, 256> registers_{};
    uint8_t index_ = 0;
    std::function<void()> listener_;
};

}  // namespace sim
