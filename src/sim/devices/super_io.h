// A Super I/O controller's configuration port pair at 2Eh/2Fh. It sleeps
// until the entry key 87h 01h 55h 55h has been written to 2Eh; then 2Eh
// selects a register and 2Fh reads or writes it, until register 02h bit 1
// sends it back to waiting for the key. Register 24h bit 2 enables writes
// through its flash ROM interface.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>

#include "sim/core/bus_device.h"

namespace sim {

class SuperIo final : public IoDevice {
  public:
    static constexpr uint16_t index_port = 0x2E;
    static constexpr unsigned port_count = 2;

    void preset(const std::map<uint8_t, uint8_t>& registers);
    // Called after every write to the port pair.
    void on_write(std::function<void()> listener) { listener_ = std::move(listener); }

    bool in_configuration() const { return configuring_; }
    uint8_t reg(uint8_t index) const { return registers_[index]; }
    bool flash_write_enabled() const { return (registers_[0x24] & 0x04) != 0; }

    uint32_t io_read(uint16_t port, unsigned width) override;
    void io_write(uint16_t port, uint32_t value, unsigned width) override;

  private:
    void key_byte(uint8_t value);

    std::array<uint8_t, 256> registers_{};
    unsigned key_matched_ = 0;
    bool configuring_ = false;
    uint8_t index_ = 0;
    std::function<void()> listener_;
};

}  // namespace sim
