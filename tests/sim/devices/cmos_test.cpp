// The CMOS at ports 70h/71h: the index with its NMI mask bit, and the
// registers that take no write.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/devices/cmos.h"
#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

// The low seven bits of the byte written to 70h select the register and bit 7 masks NMI. 8Eh is
// 80h + 0Eh, so it selects 0Eh and masks NMI.
TEST(Cmos, IndexPortSelectsRegisterAndBit7MasksNmi) {
    auto pc = make_pc();
    const uint8_t before_0f = pc->cmos().bytes()[0x0F];
    struct Step {
        uint8_t index_byte;
        uint8_t value;
        uint8_t reg;
        bool nmi_masked;
    };
    // The steps share one machine. 3Fh clears the mask the steps before it set, and BFh reaches
    // the same register with the mask set again.
    const Step steps[] = {{0x8E, 0x40, 0x0E, true},
                          {0xAE, 0xFF, 0x2E, true},
                          {0x3F, 0x5A, 0x3F, false},
                          {0xBF, 0xFF, 0x3F, true}};
    for (const Step& s : steps) {
        pc->io_write(0x70, s.index_byte, 1);
        EXPECT_EQ(pc->nmi_masked(), s.nmi_masked) << std::hex << int(s.index_byte);
        pc->io_write(0x71, s.value, 1);
        EXPECT_EQ(pc->io_read(0x71, 1), s.value);
        EXPECT_EQ(pc->cmos().bytes()[s.reg], s.value);
    }
    EXPECT_EQ(pc->cmos().bytes()[0x0F], before_0f) << "an unselected register changed";
    EXPECT_EQ(pc->end_state().cmos[0x2E], 0xFF);
}

TEST(Cmos, ClockStatusRegistersAreReadOnlyAndIndexPortReadsFloatingBus) {
    auto pc = make_pc();
    for (const uint8_t reg : {0x0C, 0x0D}) {
        const uint8_t before = pc->cmos().bytes()[reg];
        pc->io_write(0x70, 0x80 | reg, 1);
        // The complement differs from the old value in all eight bits, so a write that changed
        // even one bit would show in the read.
        pc->io_write(0x71, static_cast<uint8_t>(~before), 1);
        EXPECT_EQ(pc->io_read(0x71, 1), before) << std::hex << int(reg);
    }
    // The last index written was 8Dh, and it does not read back.
    EXPECT_EQ(pc->io_read(0x70, 1), 0xFF);
}
}  // namespace
