/*
 * Delivers break interrupts to the program without executing code: a handler counts as run when
 * its first byte is an IRET, otherwise the run stops as a fault. DOS calls take waiting keys
 * before their break check.
 */
#include "simlink/program_handlers.h"

#include <cstdio>

#include "simlink/current_pc.h"

namespace simlink {

namespace {

constexpr uint8_t iret_opcode = 0xCF;

}  // namespace

void run_program_handler(sim::Pc& pc, uint8_t vector, sim::FarPointer handler) {
    if (pc.peek(handler.linear()) == iret_opcode) return;
    char text[160];
    std::snprintf(text, sizeof text,
                  "INT %02Xh points at %04X:%04X, which holds no IRET: the host build's program "
                  "has no other code in simulated memory",
                  static_cast<unsigned>(vector), static_cast<unsigned>(handler.segment),
                  static_cast<unsigned>(handler.offset));
    stop_with_fault(text);
}

void take_pressed_keys(sim::Pc& pc) {
    // One call may leave further handlers due, so it asks again until none is returned.
    while (const std::optional<sim::FarPointer> handler = pc.keyboard_interrupts())
        run_program_handler(pc, sim::InterruptTable::ctrl_break, *handler);
}

sim::Dos& dos_call(uint8_t function) {
    sim::Pc& pc = current_pc();
    for (;;) {
        // Inside the loop, so a call started again after INT 23h spends its time again.
        pc.spend(sim::dos_call_ns(function));
        take_pressed_keys(pc);
        const std::optional<sim::FarPointer> handler = pc.dos().break_check(function);
        if (!handler) return pc.dos();
        // The handler's IRET: DOS starts the call again.
        run_program_handler(pc, sim::InterruptTable::ctrl_c, *handler);
    }
}

}  // namespace simlink
