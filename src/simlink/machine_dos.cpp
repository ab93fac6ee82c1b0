// The utility's INT 21h calls, answered by the simulated DOS.
#include <vector>

#include "kovrom/machine.h"
#include "sim/dos/dos.h"
#include "sim/run_end.h"
#include "simlink/current_pc.h"

namespace kovrom::machine {

using simlink::current_pc;

namespace {

// An INT 21h call costs the processor a while, whatever it does.
constexpr uint64_t dos_call_ns = 20'000;

sim::Dos& dos() {
    current_pc().spend(dos_call_ns);
    return current_pc().dos();
}

DosResult result(sim::DosResult r) {
    return DosResult{r.ok, r.value};
}
DosResult result(sim::MemoryResult r) {
    return DosResult{r.ok, r.value};
}

}  // namespace

void dos_print_string(const char* text) {
    dos().print_string(text);
}
void dos_print_char(char c) {
    dos().print_char(static_cast<uint8_t>(c));
}
uint8_t dos_read_key() {
    return dos().read_key();
}
uint8_t dos_oem_number() {
    return dos().oem_number();
}

DosResult dos_create(const char* name) {
    return result(dos().create(name));
}
DosResult dos_open(const char* name, uint8_t mode) {
    return result(dos().open(name, mode));
}
DosResult dos_close(uint16_t handle) {
    return result(dos().close(handle));
}

DosResult dos_read(uint16_t handle, void* buffer, uint16_t count) {
    return result(dos().read(handle, buffer, count));
}

// DOS stores what it read at segment:offset of simulated memory. Its
// staging buffer is kept from read to read (runs do not nest).
DosResult dos_read_far(uint16_t handle, uint16_t segment, uint16_t offset, uint16_t count) {
    static std::vector<uint8_t> bytes;
    if (bytes.size() < count) bytes.resize(count);
    const sim::DosResult r = dos().read(handle, bytes.data(), count);
    if (r.ok) {
        sim::Pc& pc = current_pc();
        for (uint16_t i = 0; i < r.value; ++i)
            pc.poke(uint32_t{segment} * 16 + uint16_t(offset + i), bytes[i]);
    }
    return result(r);
}

DosResult dos_write(uint16_t handle, const void* buffer, uint16_t count) {
    return result(dos().write(handle, buffer, count));
}

bool dos_seek(uint16_t handle, uint8_t origin, int32_t offset, uint32_t* position) {
    const sim::SeekResult r = dos().seek(handle, origin, offset);
    if (r.ok && position) *position = r.position;
    return r.ok;
}

DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    return result(dos().resize_block(segment, paragraphs));
}
DosResult dos_allocate(uint16_t paragraphs) {
    return result(dos().allocate(paragraphs));
}
DosResult dos_free(uint16_t segment) {
    return result(dos().free_block(segment));
}

void dos_terminate(uint8_t return_code) {
    dos().terminate(return_code);
    throw sim::RunStop{sim::RunEnd::exit, ""};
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
