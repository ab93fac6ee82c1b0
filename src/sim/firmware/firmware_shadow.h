// Segment F000 (physical F0000h-FFFFFh): the shadow RAM copy of the top
// 64 KiB of the flash that the firmware made at power-on, write-protected
// afterwards as firmware leaves it. A board profile may override bytes of it
// (a firmware that patched itself while shadowing).
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <span>

#include "sim/core/bus_device.h"

namespace sim {

class FirmwareShadow : public MemoryDevice {
  public:
    static constexpr uint32_t base = 0xF0000;
    static constexpr uint32_t size = 0x10000;

    // `flash`: the whole flash contents at power-on (at least 64 KiB).
    FirmwareShadow(std::span<const uint8_t> flash, const std::map<uint16_t, uint8_t>& overrides);

    uint8_t mem_read(uint32_t address) override { return bytes_[address - base]; }
    void mem_write(uint32_t, uint8_t) override {}

  private:
    std::array<uint8_t, size> bytes_{};
};

}  // namespace sim
