// The flat-mode entry on the simulated PC's own keyboard controller, CMOS and
// processor.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kovrom/machine.h"
#include "kovrom/platform/flat_memory.h"
#include "sim/core/run_end.h"
#include "sim/devices/cmos.h"
#include "support/bound_machine.h"

namespace {

using kovrom_test::BoundMachine;

std::vector<std::string> writes_only(const std::vector<std::string>& cycles) {
    std::vector<std::string> writes;
    for (const std::string& line : cycles)
        if (line.rfind("io  W", 0) == 0 || line.rfind("mem W", 0) == 0) writes.push_back(line);
    return writes;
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
