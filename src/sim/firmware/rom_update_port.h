// The firmware's flash service as a board offers it: raised by a 16-bit
// write of function x 100h + 88h to its port, it reads, erases and writes
// the flash array in ranges named by their distance from the end of the
// 4 GiB space, and moves data through the caller's transfer window at
// DS x 16 + ESI. It answers either the register image (EBX = "$RUP" in
// reverse byte order) or the 13-byte parameter area in segment F000 after
// "$HTS" (BX = its offset, opened once by the 008Bh command).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/bus_device.h"
#include "sim/firmware/flash_service.h"
#include "sim/firmware/service_profile.h"

namespace sim {

// Whether the service has function `function` (raised as function x 100h +
// 88h); any other number gets the unknown-function status.
bool answers_function(uint8_t function);

// Also a device on its port: the open command is a plain word write that
// carries nothing in the other registers.
class RomUpdatePort : public FlashService, public IoDevice {
  public:
    explicit RomUpdatePort(const ServiceProfile& profile) : profile_(profile) {}

    bool port_write(ServiceMemory& memory, ServiceRegisters& registers) override;
    uint32_t io_read(uint16_t, unsigned width) override {
        return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    }
    void io_write(uint16_t port, uint32_t value, unsigned width) override;
    const std::vector<ServiceCallRecord>& calls() const override { return calls_; }

    static constexpr uint16_t failed = 0x0001;  // any nonzero status will do
    static constexpr uint16_t unknown_function = 0x0086;

  private:
    struct Arguments {
        uint8_t function;
        uint32_t esi, edi, ecx;
    };
    struct Results {
        uint16_t status = failed;
        uint32_t boot_block_size = 0, nvram_size = 0;
        bool sizes = false;  // get info succeeded: the sizes go back
    };

    Results perform(ServiceMemory& memory, const Arguments& call);
    Results get_info(ServiceMemory& memory, const Arguments& call);
    Results erase(ServiceMemory& memory, const Arguments& call);
    Results write(ServiceMemory& memory, const Arguments& call);
    Results read(ServiceMemory& memory, const Arguments& call);
    Results check_buffer(ServiceMemory& memory, const Arguments& call);
    bool forced_failure(uint8_t function);
    uint16_t area_offset() const;
    bool open_area();

    ServiceProfile profile_;
    bool area_open_ = false;
    bool open_low_byte_seen_ = false;  // 8Bh written to the port alone
    std::array<unsigned, 256> calls_by_function_{};
    std::optional<uint16_t> first_candidate_;
    std::vector<ServiceCallRecord> calls_;
    std::vector<uint8_t> scratch_;  // a write's window bytes
};

}  // namespace sim
