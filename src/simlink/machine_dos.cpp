// The utility's INT 21h calls, answered by the simulated DOS.
#include <vector>

#include "kovrom/machine.h"
#include "sim/core/run_end.h"
#include "sim/dos/dos.h"
#include "simlink/current_pc.h"
#include "simlink/program_handlers.h"

namespace kovrom::machine {

using simlink::current_pc;
using simlink::dos_call;

namespace {

DosResult result(sim::DosResult r) {
    return DosResult{r.ok, r.value};
}
DosResult result(sim::MemoryResult r) {
    return DosResult{r.ok, r.value};
}

}  // namespace

void dos_print_string(const char* text) {
    dos_call(0x09).print_string(text);
}
void dos_print_char(char c) {
    dos_call(0x02).print_char(static_cast<uint8_t>(c));
}
// A handler of the program's that must run first returns by IRET, and
// DOS starts the call again.
uint8_t dos_read_key() {
    for (;;) {
        const sim::Dos::KeyInput input = dos_call(0x08).read_key();
        if (input.key) return *input.key;
        simlink::run_program_handler(current_pc(), input.vector, input.handler);
    }
}
uint8_t dos_oem_number() {
    return dos_call(0x30).oem_number();
}

DosResult dos_create(const char* name) {
    return result(dos_call(0x3C).create(name));
}
DosResult dos_open(const char* name, uint8_t mode) {
    return result(dos_call(0x3D).open(name, mode));
}
DosResult dos_close(uint16_t handle) {
    return result(dos_call(0x3E).close(handle));
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count) {
    return result(dos_call(0x3F).read(handle, buffer, count));
}

// DOS stores what it read at segment:offset of simulated memory. Its
// staging buffer is kept from read to read (runs do not nest).
DosResult dos_read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    static std::vector<uint8_t> bytes;
    if (bytes.size() < count) bytes.resize(count);
    const sim::DosResult r = dos_call(0x3F).read(handle, bytes.data(), count);
    if (r.ok) {
        sim::Pc& pc = current_pc();
        for (uint16_t i = 0; i < r.value; ++i)
            pc.poke(uint32_t{segment} * 16 + uint16_t(offset + i), bytes[i]);
    }
    return result(r);
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count) {
    return result(dos_call(0x40).write(handle, buffer, count));
}

bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    const sim::SeekResult r = dos_call(0x42).seek(handle, origin, offset);
    if (r.ok && position) *position = r.position;
    return r.ok;
}

DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    return result(dos_call(0x4A).resize_block(segment, paragraphs));
}
DosResult dos_allocate(uint16_t paragraphs) {
    return result(dos_call(0x48).allocate(paragraphs));
}
DosResult dos_free(uint16_t segment) {
    return result(dos_call(0x49).free_block(segment));
}

void dos_terminate(uint8_t return_code) {
    dos_call(0x4C).terminate(return_code);
    throw sim::RunStop{sim::RunEnd::exit, ""};
}

uint32_t dos_get_vector(uint8_t number) {
    const sim::FarPointer handler = dos_call(0x35).vector(number);
    return uint32_t{handler.segment} << 16 | handler.offset;
}

void dos_set_vector(uint8_t number, uint32_t handler) {
    dos_call(0x25).set_vector(number, sim::FarPointer{static_cast<uint16_t>(handler >> 16),
                                                      static_cast<uint16_t>(handler)});
}

// The program's code lies in its segment from the start: its IRET is put
// there without a bus cycle.
uint32_t break_handler() {
    sim::Pc& pc = current_pc();
    const uint16_t segment = pc.program_segment();
    pc.poke(uint32_t{segment} * 16 + simlink::break_handler_offset, 0xCF);
    return uint32_t{segment} << 16 | simlink::break_handler_offset;
}

// The prefix stands in memory in front of the program: reading it is a
// memory cycle like any other, so a loop over it meets the watchdog.
uint8_t psp_read8(uint8_t offset) {
    sim::Pc& pc = current_pc();
    return pc.far_read8(pc.dos().psp_segment(), offset);
}
uint16_t psp_segment() {
    return current_pc().dos().psp_segment();
}

}  // namespace kovrom::machine
