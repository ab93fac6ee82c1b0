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
#include "sim/devices/flash/flash_part.h"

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
        last_read_.key = no_address;
        for (Route& r : reads_) r.key = no_address;
        for (Route& r : writes_) r.key = no_address;
        for (PageRoute& p : pages_) p.key = no_address;
    }

    uint8_t mem_read(uint32_t address) override {
        // A poll reads one address over and over: the last read's route first.
        if (last_read_.key == address) [[likely]]
            return read(last_read_);
        return read_other(address);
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
    // The bridge decodes whole 64 KiB windows and the part selects its
    // register space with a high address line (RomGate, FlashPart), so the
    // answers for one address hold for its whole 4 KiB page; a part whose
    // size is whole pages folds a page onto consecutive offsets. New
    // addresses in a page (each byte a program writes and polls) then ask
    // neither the bridge nor the part.
    static constexpr uint32_t page_size = 0x1000;
    static constexpr uint32_t pages = 8;
    struct PageRoute {
        uint64_t key = no_address;  // the page's first address
        Target read = Target::none;
        Target write = Target::none;
        uint32_t offset = 0;  // of the page's first byte, on the part's lines
    };
    Route route(uint32_t address, bool reaches) const {
        Route r;
        r.key = address;
        const bool register_cycle = part_->is_register_cycle(address);
        r.target = !reaches ? Target::none : register_cycle ? Target::registers : Target::array;
        r.offset = fold(address - (register_cycle ? part_->register_base() : base_));
        return r;
    }
    const PageRoute& page_route(uint32_t address) {
        const uint32_t first = address & ~(page_size - 1);
        PageRoute& p = pages_[(first / page_size) % pages];
        if (p.key != first) {
            const bool reads = decoded(first);
            const Route read = route(first, reads);
            p.key = first;
            p.read = read.target;
            p.write = route(first, gate_ && reads && gate_->rom_write_enabled(first)).target;
            p.offset = read.offset;
        }
        return p;
    }
    bool pages_fold_whole() const { return size_ % page_size == 0; }
    Route route_for_read(uint32_t address) {
        if (!pages_fold_whole()) return route(address, decoded(address));
        const PageRoute& p = page_route(address);
        return Route{address, p.read, p.offset + (address & (page_size - 1))};
    }
    Route route_for_write(uint32_t address) {
        if (!pages_fold_whole())
            return route(address, gate_ && decoded(address) && gate_->rom_write_enabled(address));
        const PageRoute& p = page_route(address);
        return Route{address, p.write, p.offset + (address & (page_size - 1))};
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
    [[gnu::noinline]] uint8_t read_other(uint32_t address) {
        Route& r = reads_[address % routes];
        if (r.key != address) r = route_for_read(address);
        last_read_ = r;
        return read(r);
    }
    [[gnu::noinline]] void write_new(uint32_t address, uint8_t value) {
        Route& r = writes_[address % routes];
        r = route_for_write(address);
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
    Route last_read_{};
    std::array<Route, routes> reads_{};
    std::array<Route, routes> writes_{};
    std::array<PageRoute, pages> pages_{};
};

}  // namespace sim
