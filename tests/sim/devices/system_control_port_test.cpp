// Port 61h: the refresh toggle in bit 4 and the latch bits beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

// The cost of one port cycle.
class RefreshToggle : public ::testing::TestWithParam<uint32_t> {};

// Polls bit 4 and checks that it changes level every 15.085 us of virtual
// time, whatever a port cycle costs.
TEST_P(RefreshToggle, ChangesLevelEvery15085ns) {
    sim::Board board = sim::default_board();
    board.timings.io_ns = GetParam();
    auto pc = make_pc(board);
    std::vector<uint64_t> changes;
    bool level = pc->io_read(0x61, 1) & 0x10;
    while (changes.size() < 200) {
        const bool now = pc->io_read(0x61, 1) & 0x10;
        if (now != level) changes.push_back(pc->clock().now_ns());
        level = now;
    }
    for (size_t i = 1; i < changes.size(); ++i) {
        const int64_t gap = int64_t(changes[i] - changes[i - 1]);
        EXPECT_NEAR(gap, 15085, GetParam()) << "change " << i;
    }
    const double mean = double(changes.back() - changes.front()) / double(changes.size() - 1);
    EXPECT_NEAR(mean, 15085.0, 1.0 + GetParam() / 100.0);
}

INSTANTIATE_TEST_SUITE_P(PortCycleCosts, RefreshToggle, ::testing::Values(1000u, 250u, 4000u));

TEST(RefreshToggle, AStuckToggleNeverChangesLevel) {
    sim::Board board = sim::default_board();
    board.faults = {"refresh-stuck"};
    auto pc = make_pc(board);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(pc->io_read(0x61, 1) & 0x10, 0) << i;
}

TEST(SystemControlPort, KeepsItsLatchBitsBesideTheToggle) {
    auto pc = make_pc();
    pc->io_write(0x61, 0xF3, 1);
    EXPECT_EQ(pc->io_read(0x61, 1) & 0xEF, 0x03);
}

}  // namespace
