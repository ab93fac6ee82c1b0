// The program-visible bus cycles of a Pc, defined inline. pc.cpp builds the
// Pc's own calls from them, and the machine binding builds its calls with
// them in place, so the memory cycles of a poll loop are one function each:
// the same cycle either way, with its cost, trace line, watchdog step and
// power-loss check.
#pragma once

#include "sim/devices/flash_window.h"
#include "sim/devices/keyboard_controller.h"
#include "sim/pc.h"

namespace sim {

inline void Pc::advance(uint64_t ns) {
    clock_.advance_ns(ns);
    watchdog_.step(clock_.now_ns());
    // The keyboard controller acts on its input buffer on its own time.
    if (kbc_->busy() && clock_.now_ns() >= kbc_->ready_at_ns()) [[unlikely]]
        kbc_->settle();
}

inline void Pc::charge(BusKind kind) {
    if (--cycles_to_power_loss_ == 0) [[unlikely]]
        lose_power();
    advance(costs_[static_cast<unsigned>(kind)]);
}

inline uint32_t Pc::a20_masked(uint32_t address) const {
    return address & kbc_->a20_mask();
}

inline void Pc::check_data_limit(uint32_t offset, uint32_t limit, const char* segment, bool write) {
    if (offset > limit) [[unlikely]]
        data_limit_fault(offset, limit, segment, write);
}

inline uint8_t Pc::memory_cycle_read(uint32_t physical) {
    const MemoryMap::Region& region = memory_.stretch(physical);
    const uint64_t at = clock_.now_ns();
    charge(region.kind);
    uint8_t value = 0xFF;
    // ROM cycles are most of an update's: the window is called directly.
    if (region.device == flash_window_.get())
        value = flash_window_->mem_read(physical);
    else if (region.device)
        value = region.device->mem_read(physical);
    trace_.record(at, CycleSpace::memory, false, physical, value, 1);
    return value;
}

inline void Pc::memory_cycle_write(uint32_t physical, uint8_t value) {
    const MemoryMap::Region& region = memory_.stretch(physical);
    const uint64_t at = clock_.now_ns();
    charge(region.kind);
    trace_.record(at, CycleSpace::memory, true, physical, value, 1);
    if (region.device == flash_window_.get())
        flash_window_->mem_write(physical, value);
    else if (region.device)
        region.device->mem_write(physical, value);
}

struct PcCycles {
    static uint32_t io_read(Pc& pc, uint16_t port, unsigned width) {
        const PortSpace::Target& target = pc.ports_.at(port);
        if (width > 1 && (target.device == nullptr || target.byte_wide)) [[unlikely]]
            return pc.split_io_read(port, width);
        const uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        const uint64_t at = pc.clock_.now_ns();
        pc.charge(target.device ? target.kind : BusKind::io);
        const uint32_t value = target.device ? target.device->io_read(port, width) & mask : mask;
        pc.trace_.record(at, CycleSpace::io, false, port, value, width);
        return value;
    }

    static void io_write(Pc& pc, uint16_t port, uint32_t value, unsigned width) {
        const PortSpace::Target& target = pc.ports_.at(port);
        if (width > 1 && (target.device == nullptr || target.byte_wide)) [[unlikely]]
            return pc.split_io_write(port, value, width);
        const uint32_t mask = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
        value &= mask;
        const uint64_t at = pc.clock_.now_ns();
        pc.charge(target.device ? target.kind : BusKind::io);
        pc.trace_.record(at, CycleSpace::io, true, port, value, width);
        if (target.device) target.device->io_write(port, value, width);
    }

    static uint8_t flat_read8(Pc& pc, uint32_t offset) {
        pc.check_data_limit(offset, pc.cpu_.ds_limit, "DS", false);
        return pc.memory_cycle_read(pc.a20_masked(offset));
    }

    static void flat_write8(Pc& pc, uint32_t offset, uint8_t value) {
        pc.check_data_limit(offset, pc.cpu_.es_limit, "ES", true);
        pc.memory_cycle_write(pc.a20_masked(offset), value);
    }

    static uint8_t far_read8(Pc& pc, uint16_t segment, uint16_t offset) {
        return pc.memory_cycle_read(pc.a20_masked(uint32_t{segment} * 16 + offset));
    }

    static void far_write8(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value) {
        pc.memory_cycle_write(pc.a20_masked(uint32_t{segment} * 16 + offset), value);
    }
};

}  // namespace sim
