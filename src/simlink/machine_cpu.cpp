// The utility's processor, video BIOS and firmware service calls.
#include <cstring>

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "simlink/binding.h"
#include "simlink/current_pc.h"
#include "simlink/program_handlers.h"

namespace kovrom::machine {

using simlink::current_pc;

namespace {
// Simulated time for one plain instruction; without it a loop of such calls would take no time
// from them.
constexpr uint64_t instruction_ns = 100;
}  // namespace

uint16_t read_msw() {
    current_pc().spend(instruction_ns);
    return current_pc().read_msw();
}

// The keys pressed while interrupts were enabled reach the buffer before
// they are disabled; those pressed while they were disabled, once they are
// enabled again.
void disable_interrupts() {
    sim::Pc& pc = current_pc();
    pc.spend(instruction_ns);
    simlink::take_pressed_keys(pc);
    pc.set_interrupts_enabled(false);
}

void enable_interrupts() {
    sim::Pc& pc = current_pc();
    pc.spend(instruction_ns);
    pc.set_interrupts_enabled(true);
    simlink::take_pressed_keys(pc);
}

void halt() {
    current_pc().halt();
}

// Pairs with data_offset: segment * 16 plus that offset is the object's address in simulated
// memory.
uint16_t data_segment() {
    return current_pc().program_segment();
}

// Only the run state is the program's data in the simulator: everything the
// firmware or the processor must find in the data segment lives there.
uint16_t data_offset(const void* object) {
    const auto* p = static_cast<const uint8_t*>(object);
    const auto* first = reinterpret_cast<const uint8_t*>(&kovrom::run);
    if (p < first || p >= first + sizeof(kovrom::RunState))
        simlink::stop_with_fault(
            "data_offset of an object outside the program's run state: the simulator maps "
            "only the run state into the data segment");
    // An object 0x20 bytes into the run state gets offset 0x1020. The static_assert in binding.cpp
    // keeps the sum within 16 bits.
    return static_cast<uint16_t>(simlink::run_state_offset + (p - first));
}

void load_data_segment_limits(const void* pseudo_descriptor, uint16_t selector) {
    // LGDT reads the pseudo-descriptor from the data segment.
    const auto* first = reinterpret_cast<const uint8_t*>(&kovrom::run);
    const auto* p = static_cast<const uint8_t*>(pseudo_descriptor);
    // All six bytes, a 16-bit limit and a 32-bit base, must lie inside the run state, not just the
    // first.
    if (p < first || p + 6 > first + sizeof(kovrom::RunState))
        simlink::stop_with_fault("pseudo-descriptor outside the program's run state");
    // Ten instructions' time, 1000 ns, for the whole load.
    current_pc().spend(instruction_ns * 10);
    current_pc().load_data_segment_limits(std::span<const uint8_t, 6>(p, 6), selector);
}

void bios_set_video_mode(uint8_t mode) {
    current_pc().bios_set_video_mode(mode);
}
void bios_get_cursor(uint8_t* row, uint8_t* column) {
    current_pc().bios_get_cursor(*row, *column);
}
void bios_set_cursor(uint8_t row, uint8_t column) {
    current_pc().bios_set_cursor(row, column);
}

// The core and the simulator each have their own register type, so all six values are copied in
// and back. If the service stops the run by throwing, the caller's registers stay as they were.
void service_port_write(ServiceRegisters* registers) {
    sim::ServiceRegisters r{registers->eax, registers->ebx, registers->ecx,
                            registers->edx, registers->esi, registers->edi};
    current_pc().service_port_write(r);
    *registers = ServiceRegisters{r.eax, r.ebx, r.ecx, r.edx, r.esi, r.edi};
}

}  // namespace kovrom::machine
