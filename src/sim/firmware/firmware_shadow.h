// Segment F000 (physical F0000h-FFFFFh): the shadow RAM copy of the top
// 64 KiB of the flash that the firmware made at power-on, write-protected
// afterwards as firmware leaves it. A board profile may override bytes of it
// (a firmware that patched itself while shadowing). A firmware with a flash
// service carries its signatures here, and the 13 bytes after "$HTS" stay
// writable: they are the service's parameter area.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>

#include "sim/core/bus_device.h"
#include "sim/firmware/service_profile.h"

namespace sim {

class FirmwareShadow : public MemoryDevice {
  public:
    static constexpr uint32_t base = 0xF0000;
    static constexpr uint32_t size = 0x10000;

    // `flash`: the whole flash contents at power-on (at least 64 KiB).
    FirmwareShadow(std::span<const uint8_t> flash, const std::map<uint16_t, uint8_t>& overrides,
                   const ServiceProfile& service = {});
    // The segment as a new shadow of these would hold it, in place.
    void load(std::span<const uint8_t> flash, const std::map<uint16_t, uint8_t>& overrides,
              const ServiceProfile& service = {});

    uint8_t mem_read(uint32_t address) override { return bytes_[address - base]; }
    void mem_write(uint32_t address, uint8_t value) override;

    // The segment as the firmware left it, and its writable parameter area
    // (offsets [first, first + 13)) when there is one.
    std::span<const uint8_t, size> bytes() const { return bytes_; }
    std::optional<uint16_t> writable_first() const { return writable_first_; }

  private:
    void place(uint32_t offset, const char* bytes, unsigned count);

    std::array<uint8_t, size> bytes_{};
    std::optional<uint16_t> writable_first_;  // the parameter area, when there is one
};

}  // namespace sim
