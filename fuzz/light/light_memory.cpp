// Ports, memory, processor, video BIOS and the firmware service of the light
// machine.
#include <cstring>

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "light/light_state.h"

namespace kovrom::machine {

using namespace light;
using namespace light::detail;

namespace {

uint32_t port_read(uint16_t port, unsigned width, uint32_t all_ones) {
    step();
    return state.ports.read ? state.ports.read(state.ports.context, port, width) & all_ones
                            : all_ones;
}

void port_write(uint16_t port, uint32_t value, unsigned width) {
    step();
    if (state.ports.write) state.ports.write(state.ports.context, port, value, width);
}

// DS = 0 with a 32-bit offset: real-mode limits stop at FFFFh until the
// brief protected-mode switch gave DS 4 GiB.
void check_flat_limit(uint32_t address, uint32_t count) {
    if (state.limits_loaded || uint64_t{address} + count <= 0x10000) return;
    fault("flat access at %08X with the 64 KiB DS limit of real mode",
          static_cast<unsigned>(address));
}

// The real machine copies with 32-bit offsets under real-mode 64 KiB limits:
// a copy that runs past the end of the segment takes a general protection
// fault instead of wrapping.
void check_inside_segment(uint16_t segment, uint16_t offset, uint16_t count) {
    if (uint32_t{offset} + count <= 0x10000) return;
    fault("block copy at %04X:%04X of %u bytes runs past the 64 KiB segment limit",
          static_cast<unsigned>(segment), static_cast<unsigned>(offset),
          static_cast<unsigned>(count));
}

}  // namespace

uint8_t in8(uint16_t port) {
    return static_cast<uint8_t>(port_read(port, 1, 0xFF));
}
uint16_t in16(uint16_t port) {
    return static_cast<uint16_t>(port_read(port, 2, 0xFFFF));
}
uint32_t in32(uint16_t port) {
    return port_read(port, 4, 0xFFFFFFFF);
}
void out8(uint16_t port, uint8_t value) {
    port_write(port, value, 1);
}
void out16(uint16_t port, uint16_t value) {
    port_write(port, value, 2);
}
void out32(uint16_t port, uint32_t value) {
    port_write(port, value, 4);
}
void io_pause() {
    step();
}

uint8_t phys_read8(uint32_t address) {
    step();
    check_flat_limit(address, 1);
    return address < memory_size ? load(address) : high_load(address);
}

void phys_write8(uint32_t address, uint8_t value) {
    step();
    check_flat_limit(address, 1);
    if (address < memory_size)
        store(address, value);
    else
        high_store(address, value);
}

void phys_read_block(uint32_t address, void* destination, uint16_t count) {
    step();
    check_flat_limit(address, count);
    auto* out = static_cast<uint8_t*>(destination);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = address + i < memory_size ? load(address + i) : high_load(address + i);
}

void phys_write_block(uint32_t address, const void* source, uint16_t count) {
    step();
    check_flat_limit(address, count);
    const auto* in = static_cast<const uint8_t*>(source);
    for (uint32_t i = 0; i < count; ++i) {
        if (address + i < memory_size)
            store(address + i, in[i]);
        else
            high_store(address + i, in[i]);
    }
}

uint8_t far_read8(uint16_t segment, uint16_t offset) {
    step();
    return load(linear(segment, offset));
}

void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    step();
    store(linear(segment, offset), value);
}

void far_read_block(uint16_t segment, uint16_t offset, void* destination, uint16_t count) {
    step();
    check_inside_segment(segment, offset, count);
    light::copy_out(light::linear(segment, offset), destination, count);
}

void far_write_block(uint16_t segment, uint16_t offset, const void* source, uint16_t count) {
    step();
    check_inside_segment(segment, offset, count);
    light::copy_in(light::linear(segment, offset), source, count);
}

uint16_t read_msw() {
    step();
    return 0;  // real mode, no memory manager
}

void disable_interrupts() {
    step();
    state.interrupts_enabled = false;
}

void enable_interrupts() {
    step();
    state.interrupts_enabled = true;
}

void halt() {
    step();
    throw Stop{End::halt};
}

uint16_t data_segment() {
    step();
    return program_segment;
}

// Only the run state is the program's data here, as in the simulator:
// everything the firmware or the processor must find in the data segment
// lives there.
uint16_t data_offset(const void* object) {
    step();
    const auto* p = static_cast<const uint8_t*>(object);
    if (p < state.run_bytes || p >= state.run_bytes + state.run_size)
        fault("data_offset of an object outside the program's run state");
    return static_cast<uint16_t>(run_state_offset + (p - state.run_bytes));
}

// LGDT reads the pseudo-descriptor from the data segment; the switch itself
// leaves DS and ES with 4 GiB limits.
void load_data_segment_limits(const void* pseudo_descriptor, uint16_t) {
    step();
    const auto* p = static_cast<const uint8_t*>(pseudo_descriptor);
    if (p < state.run_bytes || p + 6 > state.run_bytes + state.run_size)
        fault("pseudo-descriptor outside the program's run state");
    state.limits_loaded = true;
}

void bios_set_video_mode(uint8_t mode) {
    step();
    state.video_mode = mode;
    state.cursor_row = state.cursor_column = 0;
}

void bios_get_cursor(uint8_t* row, uint8_t* column) {
    step();
    *row = state.cursor_row;
    *column = state.cursor_column;
}

void bios_set_cursor(uint8_t row, uint8_t column) {
    step();
    state.cursor_row = row;
    state.cursor_column = column;
}

// Without a firmware service the write is what the instruction is: OUT DX, AX.
void service_port_write(ServiceRegisters* registers) {
    if (!state.service) {
        port_write(static_cast<uint16_t>(registers->edx), registers->eax & 0xFFFF, 2);
        return;
    }
    step();
    state.service(state.service_context, *registers);
}

}  // namespace kovrom::machine
