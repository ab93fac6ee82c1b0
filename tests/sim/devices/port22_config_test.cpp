// The register file at ports 22h/23h.
#include <gtest/gtest.h>

#include "sim/devices/port22_config.h"

namespace sim {
namespace {

// The model's assumptions for the register file at 22h/23h: an index stays
// selected across data accesses and 22h reads back as all ones.
TEST(Port22Registers, IndexStaysSelectedAndIndexPortReadsAllOnes) {
    Port22Config regs;
    regs.preset({{0x51, 0x0C}});
    regs.io_write(0x22, 0x51, 1);
    EXPECT_EQ(regs.io_read(0x22, 1), 0xFFu);
    EXPECT_EQ(regs.io_read(0x23, 1), 0x0Cu);
    regs.io_write(0x23, 0x04, 1);
    EXPECT_EQ(regs.io_read(0x23, 1), 0x04u);
    EXPECT_EQ(regs.reg(0x51), 0x04);
    EXPECT_EQ(regs.reg(0x50), 0x00) << "no other register changed";
}
}  // namespace
}  // namespace sim
