// The reserved area of the B and N options for the rows of both sizes, and the
// blank check that spares the erase pass.
#include <gtest/gtest.h>

#include <cstdint>

#include "kovrom/paths/direct_passes.h"
#include "kovrom/run/option_flags.h"
#include "support/scripted_flash_fixture.h"

namespace kovrom_test {
namespace {

using kovrom::option_program_boot_block;
using kovrom::option_program_nvram;

constexpr kovrom::OptionFlags both = option_program_boot_block | option_program_nvram;

TEST(DirectPasses, ReservedAreaFollowsTheRowAndTheBAndNBits) {
    const struct {
        unsigned row;  // in flash_families: 0-9 the 256 KiB rows, 10-18 the 512 KiB rows
        kovrom::OptionFlags options;
        uint32_t start;
        uint32_t length;
    } cases[] = {
        // 256 KiB list: NVRAM FFFF8000-FFFFBFFF, boot block FFFFC000 up.
        {1, both, 0, 0},
        {1, option_program_nvram, 0x4000, 0x4000},       // -B
        {5, option_program_boot_block, 0x8000, 0x4000},  // -N
        {9, 0, 0x8000, 0x8000},                          // -B -N
        // 512 KiB list, rows 0 to 4: NVRAM FFFD0000-FFFEFFFF, boot block FFFF0000 up.
        {10, both, 0, 0},
        {11, option_program_nvram, 0x10000, 0x10000},
        {13, option_program_boot_block, 0x30000, 0x20000},
        {14, 0, 0x30000, 0x30000},
        // Rows 5 to 8: the 16 KiB areas of the 256 KiB parts.
        {15, option_program_nvram, 0x4000, 0x4000},
        {17, option_program_boot_block, 0x8000, 0x4000},
        {18, 0, 0x8000, 0x8000},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench;
        kovrom::run.option_flags = c.options;
        const kovrom::ReservedArea r = kovrom::reserved_area_for_row(kovrom::flash_families[c.row]);
        const std::string what =
            "row " + std::to_string(c.row) + " options " + std::to_string(c.options);
        EXPECT_EQ(r.reserved_start, c.start) << what;
        EXPECT_EQ(r.reserved_length, c.length) << what;
        // Every area of the catalogue is whole 4 KiB units.
        EXPECT_EQ(r.reserved_units, c.length / 0x1000) << what;
    }
}

TEST(DirectPasses, BlankCheckStopsAtTheFirstByteThatIsNotFF) {
    const uint32_t unit = 0xFFFE3000;
    const struct {
        int not_blank_at;  // offset in the unit, -1 for none
        bool blank;
        size_t reads;
    } cases[] = {{-1, true, 0x1000}, {0, false, 1}, {0x7FF, false, 0x800}, {0xFFF, false, 0x1000}};
    for (const auto& c : cases) {
        ScriptedFlashFixture bench;
        // The bytes just outside the unit are not its business.
        bench.part().cells[unit - 0xFFFC0000 - 1] = 0x00;
        bench.part().cells[unit - 0xFFFC0000 + 0x1000] = 0x00;
        if (c.not_blank_at >= 0) bench.part().cells[unit - 0xFFFC0000 + c.not_blank_at] = 0xFE;
        EXPECT_EQ(kovrom::blank_check(unit), c.blank) << c.not_blank_at;
        const std::vector<FlashCycle> cycles = bench.take_cycles();
        ASSERT_EQ(cycles.size(), c.reads) << c.not_blank_at;
        for (size_t i = 0; i < cycles.size(); ++i)
            EXPECT_EQ(cycles[i], (FlashCycle{false, unit + static_cast<uint32_t>(i),
                                             bench.part().cells[unit - 0xFFFC0000 + i]}));
    }
}

}  // namespace
}  // namespace kovrom_test
