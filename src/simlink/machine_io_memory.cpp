// The utility's port and memory calls as bus cycles of the simulated PC,
// built with the PC's cycles inline: a poll of the flash is one call deep.
#include <cstdio>

#include "kovrom/machine.h"
#include "sim/pc_cycles.h"
#include "simlink/current_pc.h"

namespace kovrom::machine {

using sim::PcCycles;
using simlink::current_pc;

namespace {
// JMP to the next instruction: a few clocks of a 386, no bus cycle.
constexpr uint64_t jump_ns = 200;
}  // namespace

uint8_t in8(uint16_t port) {
    return static_cast<uint8_t>(PcCycles::io_read(current_pc(), port, 1));
}
uint16_t in16(uint16_t port) {
    return static_cast<uint16_t>(PcCycles::io_read(current_pc(), port, 2));
}
uint32_t in32(uint16_t port) {
    return PcCycles::io_read(current_pc(), port, 4);
}
void out8(uint16_t port, uint8_t value) {
    PcCycles::io_write(current_pc(), port, value, 1);
}
void out16(uint16_t port, uint16_t value) {
    PcCycles::io_write(current_pc(), port, value, 2);
}
void out32(uint16_t port, uint32_t value) {
    PcCycles::io_write(current_pc(), port, value, 4);
}
void io_pause() {
    current_pc().spend(jump_ns);
}

uint8_t phys_read8(uint32_t address) {
    return PcCycles::flat_read8(current_pc(), address);
}
void phys_write8(uint32_t address, uint8_t value) {
    PcCycles::flat_write8(current_pc(), address, value);
}

void phys_read_block(uint32_t address, void* destination, uint16_t count) {
    sim::Pc& pc = current_pc();
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i) out[i] = PcCycles::flat_read8(pc, address + i);
}

void phys_write_block(uint32_t address, const void* source, uint16_t count) {
    sim::Pc& pc = current_pc();
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) PcCycles::flat_write8(pc, address + i, in[i]);
}

uint8_t far_read8(uint16_t segment, uint16_t offset) {
    return PcCycles::far_read8(current_pc(), segment, offset);
}
void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    PcCycles::far_write8(current_pc(), segment, offset, value);
}

namespace {

// The real machine copies with 32-bit offsets (ESI/EDI) under real-mode
// 64 KiB limits: a copy that runs past the end of the segment does not wrap,
// it takes a general protection fault.
void check_inside_segment(uint16_t segment, uint16_t offset, uint16_t count) {
    if (uint32_t{offset} + count <= 0x10000) return;
    char text[128];
    std::snprintf(text, sizeof text,
                  "block copy at %04X:%04X of %u bytes runs past the 64 KiB segment limit",
                  static_cast<unsigned>(segment), static_cast<unsigned>(offset),
                  static_cast<unsigned>(count));
    simlink::stop_with_fault(text);
}

}  // namespace

void far_read_block(uint16_t segment, uint16_t offset, void* destination, uint16_t count) {
    check_inside_segment(segment, offset, count);
    sim::Pc& pc = current_pc();
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = PcCycles::far_read8(pc, segment, uint16_t(offset + i));
}

void far_write_block(uint16_t segment, uint16_t offset, const void* source, uint16_t count) {
    check_inside_segment(segment, offset, count);
    sim::Pc& pc = current_pc();
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i)
        PcCycles::far_write8(pc, segment, uint16_t(offset + i), in[i]);
}

}  // namespace kovrom::machine
