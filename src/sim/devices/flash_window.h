// The flash ROM window at the top of 4 GiB. The part's array ends at
// FFFFFFFFh; a firmware hub's register space lies 4 MiB lower. The south
// bridge decides whether it decodes a cycle and whether a write reaches the
// part; the window spans the top 16 MiB so that a decoded address anywhere
// there reaches the part, which folds it onto its own address lines (a
// 256 KiB part read at FFF80000h answers with its byte 0, as on a board). A
// board without a bridge model decodes the part's own array and register
// space and lets no write through.
#pragma once

#include <cstdint>
#include <memory>

#include "sim/core/bus_device.h"
#include "sim/devices/flash_part.h"

namespace sim {

class FlashWindow : public MemoryDevice {
  public:
    static constexpr uint32_t first = 0xFF000000u;

    FlashWindow(uint32_t size, std::unique_ptr<FlashPart> part)
        : size_(size),
          base_(static_cast<uint32_t>(0x1'0000'0000ull - size)),
          part_(std::move(part)) {}

    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }
    void set_part(std::unique_ptr<FlashPart> part) { part_ = std::move(part); }
    FlashPart& part() { return *part_; }
    void set_gate(RomGate* gate) { gate_ = gate; }
    RomGate* gate() const { return gate_; }

    uint8_t mem_read(uint32_t address) override {
        if (!decoded(address)) return 0xFF;
        if (part_->is_register_cycle(address))
            return part_->register_read(fold(address - part_->register_base()));
        return part_->read(fold(address - base_));
    }
    void mem_write(uint32_t address, uint8_t value) override {
        if (!gate_ || !decoded(address) || !gate_->rom_write_enabled(address)) return;
        if (part_->is_register_cycle(address))
            part_->register_write(fold(address - part_->register_base()), value);
        else
            part_->write(fold(address - base_), value);
    }

  private:
    bool decoded(uint32_t address) const {
        if (gate_) return gate_->rom_decoded(address);
        if (address >= base_) return true;
        const uint32_t registers = part_->register_base();
        return registers && part_->is_register_cycle(address) && address >= registers &&
               address - registers < size_;
    }
    // The part's own address lines: a power-of-two part ignores the higher
    // ones, so addresses below its base alias onto it.
    uint32_t fold(uint32_t offset) const {
        if ((size_ & (size_ - 1)) == 0) return offset & (size_ - 1);
        return offset < size_ ? offset : offset % size_;
    }

    uint32_t size_;
    uint32_t base_;
    std::unique_ptr<FlashPart> part_;
    RomGate* gate_ = nullptr;
};

}  // namespace sim
