// The refresh-toggle delay on the simulated PC's own port 61h.
#include <gtest/gtest.h>

#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"
#include "support/bound_machine.h"

namespace {

using kovrom_test::BoundMachine;

constexpr uint64_t toggle_ns = 15'085;

// Started right after a change to 1, the first wait ends at once and each
// further count waits one whole level: count - 1 periods.
TEST(DelayToggles, WaitsCountLessOneWholeLevelsAfterAnEdge) {
    struct Case {
        uint16_t count;
        uint64_t level_changes;  // what the count stands for
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{67, 67}, Case{0, 65'536}}) {
        BoundMachine m;
        while ((kovrom::machine::in8(0x61) & 0x10) != 0) {
        }
        while ((kovrom::machine::in8(0x61) & 0x10) == 0) {
        }
        const uint64_t start = m.pc().clock().now_ns();
        kovrom::delay_toggles(c.count);
        const double waited = static_cast<double>(m.pc().clock().now_ns() - start);
        EXPECT_NEAR(waited, static_cast<double>((c.level_changes - 1) * toggle_ns), toggle_ns / 2.0)
            << c.count;
    }
}

// The reset wait, 65,536 levels, lasts about a second with the toggle
// running; with it stuck, the first level's bound finds that out and the
// rest is counted in port reads, so it still lasts about a second.
TEST(DelayToggles, AStuckToggleIsCountedInPortReads) {
    for (const bool stuck : {false, true}) {
        sim::Board board = sim::default_board();
        if (stuck) board.faults = {"refresh-stuck"};
        BoundMachine m({}, board);
        const uint64_t start = m.pc().clock().now_ns();
        kovrom::delay_toggles(0);
        const double waited = static_cast<double>(m.pc().clock().now_ns() - start) / 1e9;
        EXPECT_GE(waited, 0.9) << stuck;
        EXPECT_LE(waited, 1.3) << stuck;
        EXPECT_EQ(kovrom::refresh_toggle_stuck(), stuck);
    }
}
}  // namespace
