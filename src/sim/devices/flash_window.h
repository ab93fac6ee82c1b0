// The flash ROM window at the top of 4 GiB: 4 GiB - size .. FFFFFFFFh. The
// south bridge decides whether it decodes a cycle and whether a write reaches
// the part; a board without a bridge model decodes the whole window and lets
// no write through.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/core/bus_device.h"
#include "sim/devices/flash_part.h"

namespace sim {

class FlashWindow : public MemoryDevice {
  public:
    FlashWindow(uint32_t size, std::unique_ptr<FlashPart> part)
        : base_(static_cast<uint32_t>(0x1'0000'0000ull - size)), part_(std::move(part)) {}

    uint32_t base() const { return base_; }
    void set_part(std::unique_ptr<FlashPart> part) { part_ = std::move(part); }
    FlashPart& part() { return *part_; }
    void set_gate(RomGate* gate) { gate_ = gate; }
    RomGate* gate() const { return gate_; }

    uint8_t mem_read(uint32_t address) override {
        if (gate_ && !gate_->rom_decoded(address)) return 0xFF;
        return part_->read(address - base_);
    }
    void mem_write(uint32_t address, uint8_t value) override {
        if (gate_ && gate_->rom_decoded(address) && gate_->rom_write_enabled(address))
            part_->write(address - base_, value);
    }

  private:
    uint32_t base_;
    std::unique_ptr<FlashPart> part_;
    RomGate* gate_ = nullptr;
};

}  // namespace sim
