// The flash ROM window at the top of 4 GiB. The part's array ends at
// FFFFFFFFh; a firmware hub's register space lies 4 MiB lower. The south
// bridge decides whether it decodes a cycle and whether a write reaches the
// part; the window spans the top 16 MiB so that a decoded address anywhere
// there reaches the part, which folds it onto its own address lines (a
// 256 KiB part read at FFF80000h answers with its byte 0, as on a board). A
// board without a bridge model decodes the part's own array and register
// space and lets no write through.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "sim/core/bus_device.h"
#include "sim/devices/flash_part.h"

namespace sim {

class FlashWindow final : public MemoryDevice {
  public:
    static constexpr uint32_t first = 0xFF000000u;

    FlashWindow(uint32_t size, std::unique_ptr<FlashPart> part)
        : size_(size),
          base_(static_cast<uint32_t>(0x1'0000'0000ull - size)),
          part_(std::move(part)) {}

    uint32_t base() const { return base_; }
    uint32_t size() const { return size_; }
    void set_part(std::unique_ptr<FlashPart> part) {
        part_ = std::move(part);
        forget_decode();
    }
    FlashPart& part() { return *part_; }
    void set_gate(RomGate* gate) {
        gate_ = gate;
        forget_decode();
    }
    RomGate* gate() const { return gate_; }
    // The bridge's registers may have changed: ask it again at the next cycle.
    void forget_decode() {
        for (Route& r : reads_) r.key = no_address;
        for (Route& r : writes_) r.key = no_address;
    }

    uint8_t mem_read(uint32_t address) override {
        const Route& r = reads_[address % routes];
        if (r.key != address) [[unlikely]]
            return read_new(address);
        return read(r);
    }
    void mem_write(uint32_t address, uint8_t value) override {
        const Route& r = writes_[address % routes];
        if (r.key != address) [[unlikely]]
            return write_new(address, value);
        write(r, value);
    }

  private:
    // Where a cycle at one address goes. The bridge's answer holds until one
    // of its registers changes (forget_decode) and the part's register select
    // is wired, so a busy part polled at one address asks neither again. A
    // few addresses are kept, by their low bits, so that the command cycles of
    // a program (two unlock addresses and the byte's) keep theirs.
    static constexpr uint32_t routes = 8;
    // A key no 32-bit address matches: a forgotten route.
    static constexpr uint64_t no_address = ~uint64_t{0};
    enum class Target : uint8_t { none, array, registers };
    struct Route {
        uint64_t key = no_address;  // the address the route was found for
        Target target = Target::none;
        uint32_t offset = 0;  // on the part's own address lines
    };
    Route route(uint32_t address, bool reaches) const {
        Route r;
        r.key = address;
        const bool register_cycle = part_->is_register_cycle(address);
        r.target = !reaches ? Target::none : register_cycle ? Target::registers : Target::array;
        r.offset = fold(address - (register_cycle ? part_->register_base() : base_));
        return r;
    }
    uint8_t read(const Route& r) {
        if (r.target == Target::array) [[likely]]
            return part_->read(r.offset);
        return r.target == Target::registers ? part_->register_read(r.offset) : 0xFF;
    }
    void write(const Route& r, uint8_t value) {
        if (r.target == Target::array)
            part_->write(r.offset, value);
        else if (r.target == Target::registers)
            part_->register_write(r.offset, value);
    }
    [[gnu::noinline]] uint8_t read_new(uint32_t address) {
        Route& r = reads_[address % routes];
        r = route(address, decoded(address));
        return read(r);
    }
    [[gnu::noinline]] void write_new(uint32_t address, uint8_t value) {
        Route& r = writes_[address % routes];
        r = route(address, gate_ && decoded(address) && gate_->rom_write_enabled(address));
        write(r, value);
    }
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
    std::array<Route, routes> reads_{};
    std::array<Route, routes> writes_{};
};

}  // namespace sim
