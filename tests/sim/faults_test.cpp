// The names injected faults are given by, parsed into the fields of the
// models and of DOS that honour them.
#include <gtest/gtest.h>

#include <set>

#include "sim/faults.h"

namespace {

TEST(FaultNames, ParseIntoTheModelsFieldsAndMalformedOnesAreRefused) {
    const sim::Faults f = sim::parse_faults(
        {"erase-hang", "stuck-bit@FFFC0010:3", "fwh-status@0x12", "locked-block@4", "file-read@2",
         "short-write@0x3", "power-loss@1000", "program-hang", "kbc-stuck", "refresh-stuck"});
    EXPECT_TRUE(f.flash.erase_hang);
    EXPECT_FALSE(f.flash.erase_not_blank);
    EXPECT_TRUE(f.flash.program_hang);
    EXPECT_TRUE(f.kbc_stuck);
    EXPECT_TRUE(f.refresh_stuck);
    EXPECT_FALSE(sim::parse_faults({"erase-hang"}).flash.program_hang);
    EXPECT_EQ(f.flash.stuck_bit_address, 0xFFFC0010u);
    EXPECT_EQ(f.flash.stuck_bit, 3);
    EXPECT_EQ(f.flash.fwh_status_bits, 0x12);
    EXPECT_EQ(f.flash.locked_blocks, std::set<unsigned>{4});
    EXPECT_EQ(f.power_loss_at_cycle, 1000u);
    // Two cuts in either order: the power goes at the first.
    EXPECT_EQ(sim::parse_faults({"power-loss@900", "power-loss@80"}).power_loss_at_cycle, 80u);
    EXPECT_EQ(sim::parse_faults({"power-loss@80", "power-loss@900"}).power_loss_at_cycle, 80u);
    sim::FileFaults files;
    f.apply_to(files);
    EXPECT_EQ(files.read_error.at_call, 2u);
    EXPECT_EQ(files.short_write.at_call, 3u);
    EXPECT_LT(files.short_write.count, 1u) << "the write moves less than any count asked";

    for (const char* bad :
         {"", "erase-hang@1", "stuck-bit", "stuck-bit@", "stuck-bit@G0", "stuck-bit@100000000",
          "stuck-bit@FFFC0000:8", "fwh-status@0", "fwh-status@80", "locked-block@x", "file-read@0",
          "short-write@-1", "power-loss@", "power-loss@12ab", "brownout@3", "program-hang@1",
          "kbc-stuck@0", "refresh-stuck@2"})
        EXPECT_THROW(sim::parse_faults({bad}), sim::FaultError) << bad;
}
}  // namespace
