#include "kovrom/platform/delay.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

// Once the toggle is known stuck, the port reads themselves are the time
// base. The wait for the stuck level ends at once and the wait for the other
// after this many reads, so a pair of levels costs about 33 reads: at the
// 1 us an ISA or LPC port read takes, the 30 us of two true levels. Without
// this the 65,536-level reset wait would last over half an hour.
constexpr uint32_t stuck_reads_per_level = 32;

// With interrupts off nothing else can end this wait, so it has a bound of
// its own; a level that does not come within it marks the toggle stuck.
void wait_for_level(uint8_t level) {
    const uint32_t bound = refresh_toggle_stuck() ? stuck_reads_per_level : refresh_level_max_reads;
    for (uint32_t reads = 0; reads < bound; ++reads)
        if (refresh_level() == level) return;
    note_refresh_toggle_stuck();
}

}  // namespace

uint8_t refresh_level() {
    return machine::in8(system_control_port_b) & refresh_toggle;
}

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

bool refresh_toggle_stuck() {
    return run.time_base.refresh_toggle_stuck;
}

void note_refresh_toggle_stuck() {
    run.time_base.refresh_toggle_stuck = true;
}

void recovery_writes(uint8_t value, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) machine::out8(recovery_port, value);
}

void io_delay() {
    recovery_writes(0, 2);
}

}  // namespace kovrom
