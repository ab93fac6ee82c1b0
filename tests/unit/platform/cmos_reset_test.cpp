// The CMOS clear and the reset on the simulated PC's own CMOS and keyboard
// controller.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "kovrom/platform/cmos_reset.h"
#include "sim/core/run_end.h"
#include "sim/devices/cmos.h"
#include "support/bound_machine.h"

namespace {

using kovrom_test::BoundMachine;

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
}  // namespace
