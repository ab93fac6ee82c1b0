#include "kovrom/platform/delay.h"

#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr uint16_t system_control_port_b = 0x61;
constexpr uint8_t refresh_toggle = 0x10;

// Each level lasts 15.085 us on a PC/AT-compatible board, a few port reads.
// A board (or an emulator) whose toggle is stuck must not hang the program
// with interrupts off: after this many reads, about 65 ms even at 1 us per
// legacy port read, the level counts as changed.
constexpr uint32_t max_reads_per_level = 0x10000;

void wait_for_level(uint8_t level) {
    for (uint32_t reads = 0; reads < max_reads_per_level; ++reads)
        if ((machine::in8(system_control_port_b) & refresh_toggle) == level) return;
}

}  // namespace

// Each half of the loop counts one level change. The decrement comes before
// the test, so a count of 0 wraps to 65,535 and gives 65,536 changes.
void delay_toggles(uint16_t count) {
    for (;;) {
        wait_for_level(refresh_toggle);
        if (--count == 0) return;
        wait_for_level(0);
        if (--count == 0) return;
    }
}

}  // namespace kovrom
