#include "kovrom/run/break_guard.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t ctrl_break_vector = 0x1B;
constexpr uint8_t ctrl_c_vector = 0x23;

}  // namespace

void hold_breaks() {
    BreakVectors& kept = run.break_vectors;
    if (kept.held) return;
    kept.ctrl_c = machine::dos_get_vector(ctrl_c_vector);
    kept.ctrl_break = machine::dos_get_vector(ctrl_break_vector);
    kept.held = true;
    const uint32_t handler = machine::break_handler();
    machine::dos_set_vector(ctrl_c_vector, handler);
    machine::dos_set_vector(ctrl_break_vector, handler);
}

void release_breaks() {
    BreakVectors& kept = run.break_vectors;
    if (!kept.held) return;
    kept.held = false;
    machine::dos_set_vector(ctrl_break_vector, kept.ctrl_break);
    machine::dos_set_vector(ctrl_c_vector, kept.ctrl_c);
}

}  // namespace kovrom
