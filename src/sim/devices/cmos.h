// CMOS RAM and real-time clock at ports 70h (index) and 71h (data). Bit 7 of
// every index write masks NMI; bits 6..0 select one of the 128 bytes.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/bus_device.h"

namespace sim {

class Cmos : public IoDevice {
  public:
    static constexpr uint16_t index_port = 0x70;
    static constexpr uint16_t data_port = 0x71;

    explicit Cmos(const std::array<uint8_t, 128>& contents) : bytes_(contents) {}

    uint32_t io_read(uint16_t port, unsigned width) override;
    void io_write(uint16_t port, uint32_t value, unsigned width) override;

    bool nmi_masked() const { return nmi_masked_; }
    uint8_t index() const { return index_; }
    const std::array<uint8_t, 128>& bytes() const { return bytes_; }

  private:
    std::array<uint8_t, 128> bytes_;
    uint8_t index_ = 0x0D;
    bool nmi_masked_ = false;
};

}  // namespace sim
