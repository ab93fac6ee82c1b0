// The whole run's end after a direct update: C clears the CMOS and then R
// resets the machine before "Flash Complete ....." can be shown.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "direct_update_support.h"

namespace {

using namespace direct_update_test;

TEST(DirectUpdateTail, ClearCmosThenResetAfterAVerifiedUpdate) {
    // The third row gives R before C and still expects the CMOS cleared, so the order on the
    // command line must not decide the order of the two steps.
    const struct {
        std::vector<std::string> options;
        sim::RunEnd end;
        bool cleared;
        std::string console_end;
    } cases[] = {
        {{}, sim::RunEnd::exit, false, verify_line + flash_complete},
        {{"/C"}, sim::RunEnd::exit, true, verify_line + flash_complete},
        {{"/R", "/C"}, sim::RunEnd::reset, true, verify_line},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        kovrom_test::Scenario s = update_of("SST39SF020", "default", {}, c.options);
        std::array<uint8_t, 128> cmos{};
        // Cells run from 0x80 to 0xFF, all different, and none that the clear changes starts at
        // its final value: cell 0x0E holds 0x8E before it becomes 0x40.
        for (size_t i = 0; i < cmos.size(); ++i) cmos[i] = static_cast<uint8_t>(0x80 + i);
        s.board_profile->cmos = cmos;
        // The image must match the part's size, known only once update_of has set up the flash, so
        // it replaces the empty file made there.
        const std::vector<uint8_t> image = image_for(static_cast<uint32_t>(s.flash->size()), 9);
        s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

        EXPECT_EQ(r.end, c.end) << r.message;
        EXPECT_TRUE(ends_with(r.console, c.console_end)) << r.console;
        EXPECT_TRUE(r.flash == image);
        // The seed now turns into the expected contents: five cells change, and the other 123 must
        // survive the clear.
        if (c.cleared) {
            cmos[0x0E] = 0x40;
            for (unsigned index : {0x2E, 0x2F, 0x3E, 0x3F}) cmos[index] = 0xFF;
        }
        // The report is compared as text, two uppercase digits per cell from index 0, so cell 0x0E
        // stands at characters 28 and 29.
        std::string expected;
        for (uint8_t byte : cmos) {
            static constexpr char digits[] = "0123456789ABCDEF";
            expected += digits[byte >> 4];
            expected += digits[byte & 0x0F];
        }
        EXPECT_EQ(r.report["cmos"], expected);
    }
}

}  // namespace
