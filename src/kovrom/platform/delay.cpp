#include "kovrom/platform/delay.h"

#include "kovrom/machine.h"

namespace kovrom {

namespace {

constexpr uint16_t system_control_port_b = 0x61;
constexpr uint8_t refresh_toggle = 0x10;

// No bound: the refresh toggle runs on every PC/AT-compatible board, and each
// level lasts 15.085 us, so a wait ends within one period.
void wait_for_level(uint8_t level) {
    while ((machine::in8(system_control_port_b) & refresh_toggle) != level) {
    }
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
