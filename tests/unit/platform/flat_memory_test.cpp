// The refresh-toggle delay, the CMOS clear, the reset and the flat-mode entry
// on the simulated PC's own keyboard controller, CMOS and processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kovrom/machine.h"
#include "kovrom/platform/cmos_reset.h"
#include "kovrom/platform/delay.h"
#include "kovrom/platform/flat_memory.h"
#include "sim/devices/cmos.h"
#include "sim/run_end.h"
#include "support/bound_machine.h"

namespace {

using kovrom_test::BoundMachine;

constexpr uint64_t toggle_ns = 15'085;

std::vector<std::string> writes_only(const std::vector<std::string>& cycles) {
    std::vector<std::string> writes;
    for (const std::string& line : cycles)
        if (line.rfind("io  W", 0) == 0 || line.rfind("mem W", 0) == 0) writes.push_back(line);
    return writes;
}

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

TEST(ClearCmos, WritesTheFiveRegistersInOrderAndNothingElse) {
    sim::Board board = sim::default_board();
    for (unsigned i = 0; i < board.cmos.size(); ++i) board.cmos[i] = static_cast<uint8_t>(i * 7);
    BoundMachine m({}, board);
    const auto before = m.pc().cmos().bytes();
    m.record_cycles();
    kovrom::clear_cmos();

    std::vector<std::string> expected;
    const std::pair<const char*, const char*> writes[] = {
        {"8E", "40"}, {"AE", "FF"}, {"AF", "FF"}, {"BE", "FF"}, {"BF", "FF"}};
    for (const auto& [index, value] : writes) {
        expected.push_back(std::string("io  W 0070  ") + index);
        for (int i = 0; i < 3; ++i) expected.push_back(std::string("io  W 00E0  ") + index);
        expected.push_back(std::string("io  W 0071  ") + value);
        for (int i = 0; i < 3; ++i) expected.push_back(std::string("io  W 00E0  ") + value);
    }
    EXPECT_EQ(m.take_cycles(), expected);

    const auto after = m.pc().cmos().bytes();
    for (unsigned i = 0; i < after.size(); ++i) {
        switch (i) {
            case 0x0E:
                EXPECT_EQ(after[i], 0x40);
                break;
            case 0x2E:
            case 0x2F:
            case 0x3E:
            case 0x3F:
                EXPECT_EQ(after[i], 0xFF) << i;
                break;
            default:
                EXPECT_EQ(after[i], before[i]) << i;
        }
    }
    EXPECT_EQ(m.pc().cmos().index(), 0x3F);
    EXPECT_TRUE(m.pc().cmos().nmi_masked());
}

TEST(ResetMachine, EndsTheRunAsAResetEvenWithInterruptsOff) {
    for (const bool interrupts : {true, false}) {
        BoundMachine m;
        m.pc().set_interrupts_enabled(interrupts);
        try {
            kovrom::reset_machine();
            ADD_FAILURE() << "reset_machine returned";
        } catch (const sim::RunStop& stop) {
            EXPECT_EQ(stop.end, sim::RunEnd::reset) << stop.message;
        }
    }
}

TEST(EnterFlatMode, OpensA20LoadsFourGigabyteLimitsAndMasksInterrupts) {
    BoundMachine m;
    m.record_cycles();
    ASSERT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_entered);
    // The keyboard controller sequence, then NMI masked for the switch.
    const std::vector<std::string> expected = {
        "io  W 0064  D1", "io  W 0080  DF", "io  W 0060  DF", "io  W 0064  FF", "io  W 0070  8D",
    };
    const std::vector<std::string> cycles = m.take_cycles();
    EXPECT_EQ(writes_only(cycles), expected);
    // Every byte to the controller waits for its input buffer first.
    for (size_t i = 0; i < cycles.size(); ++i) {
        if (cycles[i] == "io  W 0064  D1" || cycles[i] == "io  W 0080  DF" ||
            cycles[i] == "io  W 0064  FF") {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(cycles[i - 1].substr(0, 12), "io  R 0064  ") << i;
            EXPECT_EQ(std::stoi(cycles[i - 1].substr(12), nullptr, 16) & 0x02, 0) << i;
        }
    }
    const sim::MachineState state = m.pc().end_state();
    EXPECT_TRUE(state.a20);
    EXPECT_FALSE(state.interrupts_enabled);
    EXPECT_TRUE(state.nmi_masked);
    EXPECT_TRUE(state.flat_limits);
    // The top of 4 GiB is reachable now, and the same megabyte bit is not
    // folded away.
    EXPECT_EQ(kovrom::machine::phys_read8(0xFFFFFFF0u), m.pc().peek(0xFFFFFFF0u));

    // A second entry runs the sequence again and succeeds again.
    EXPECT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_entered);
    EXPECT_EQ(writes_only(m.take_cycles()), expected);
}

TEST(EnterFlatMode, TableBaseFollowsWhereTheProgramWasLoaded) {
    for (const uint16_t psp : {uint16_t{0x0800}, uint16_t{0x1234}}) {
        sim::Board board = sim::default_board();
        board.psp_segment = psp;
        BoundMachine m({}, board);
        ASSERT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_entered) << psp;
        const uint8_t* entry1 = kovrom::run.flat_table.bytes + 8;
        const uint32_t base = entry1[2] | (entry1[3] << 8) | (uint32_t{entry1[4]} << 16);
        EXPECT_EQ(base, psp * 16u + kovrom::machine::data_offset(kovrom::run.flat_table.bytes));
        EXPECT_EQ(entry1[0] | (entry1[1] << 8), 0x0020);
    }
}

TEST(EnterFlatMode, RefusedUnderAMemoryManagerWithNothingChanged) {
    sim::Board board = sim::default_board();
    board.memory_manager = true;
    BoundMachine m({}, board);
    const sim::MachineState before = m.pc().end_state();
    const uint8_t index_before = m.pc().cmos().index();
    m.record_cycles();
    EXPECT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_refused_v86);
    EXPECT_TRUE(m.take_cycles().empty());
    const sim::MachineState after = m.pc().end_state();
    EXPECT_EQ(after.a20, before.a20);
    EXPECT_EQ(after.interrupts_enabled, before.interrupts_enabled);
    EXPECT_EQ(after.nmi_masked, before.nmi_masked);
    EXPECT_EQ(after.flat_limits, before.flat_limits);
    EXPECT_EQ(m.pc().cmos().index(), index_before);
}

// A controller that never takes a byte must not hang the machine, and with
// A20 in doubt no descriptor is loaded.
TEST(EnterFlatMode, GivesUpOnAKeyboardControllerThatNeverAnswers) {
    sim::Board board = sim::default_board();
    board.kbc_busy_ns = 4'000'000'000;  // seconds: far past any bound
    BoundMachine m({}, board);
    kovrom::machine::out8(0x64, 0xFF);  // leaves its input buffer full
    const uint64_t start = m.pc().clock().now_ns();
    EXPECT_EQ(kovrom::switch_to_flat_mode(), kovrom::flat_mode_a20_failed);
    EXPECT_LT(m.pc().clock().now_ns() - start, 2'000'000'000u);
    EXPECT_FALSE(m.pc().end_state().flat_limits);
    EXPECT_FALSE(m.pc().end_state().a20);
}

}  // namespace
