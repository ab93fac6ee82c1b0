// Every command-set family end to end on a board: the flash equals the
// image, the closing line overwrites the verify line, no erase command
// reaches a unit that was blank, and a sector larger than 4 KiB is erased
// once, not once per unit.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "direct_update_support.h"

namespace {

using namespace direct_update_test;

struct FamilyCase {
    const char* family;
    const char* model;
    const char* board;
    // Erase operations the part makes for the non-blank units, from its
    // layout and the family's sector size; -1 where no datasheet gives the
    // layout.
    int erase_operations;
    // Erases that reach each non-blank unit.
    int erases_per_unit;
    // Blank at power-on: the bottom 64 KiB, or the whole first sector where
    // it is larger.
    uint32_t blank_bottom = direct_update_test::blank_bottom;
};

const FamilyCase family_cases[] = {
    // 256 KiB; 64K x3, 32K, 8K x2, 16K with the bottom 64K blank: 6 sectors.
    {"am29f002", "AM29F002T", "via686", 6, 1},
    {"mx29f002", "MX29F002T", "piix4", 6, 1},
    {"sst39sf020, 4 KiB sectors", "SST39SF020", "default", 48, 1},
    {"sst39sf020, W-boot 128K 96K 8K x2 16K", "W49F002U", "sis", 4, 1, 0x20000},
    {"sst39sf020, 512-byte sectors", "V29C51002T", "via8235", 48 * 8, 8},
    // Every 16 KiB block write-locked at power-up: the set-up clears them all.
    {"sst49lf002a", "SST49LF002A", "ich", 48, 1},
    {"gtk35lv020", "GTK35LV020", "via8237", -1, 2},
    // 512 KiB with the bottom 64K blank: 112 non-blank units.
    {"aaa555, 64K x7 32K 8K x2 16K", "MBM29F400TC", "ich5", 10, 1},
    {"am29f040", "AM29F040", "ich5", 7, 1},
    {"hy29f040", "HY29F040A", "ich5", 7, 1},
    {"fwh", "82802AB", "ich5", 7, 1},
    {"sst49lf004, 64K block erase", "SST49LF004A", "ich5", 7, 1},
    {"sst49lf004, 64K sectors with 30h", "W39V040FA", "ich5", 7, 1},
    {"v29c51004, 1 KiB sectors", "V29C51004T", "ich5", 112 * 4, 4},
    {"gtk35lv040", "GTK35LV040", "ich5", -1, 2},
    {"sst28sf040, 256-byte sectors", "SST28SF040A", "ich5", 112 * 16, 16},
    {"w29c040, page write without erase", "W29C040", "ich5", 0, 0},
};

// One run per row, so the rows run side by side.
// Failures name the row, not its bytes.
void PrintTo(const FamilyCase& c, std::ostream* out) {
    *out << c.model;
}

class DirectUpdateFamilies : public testing::TestWithParam<FamilyCase> {};

TEST_P(DirectUpdateFamilies, WritesTheImageAndEndsWithFlashComplete) {
    const FamilyCase& c = GetParam();
    SCOPED_TRACE(std::string(c.family) + " (" + c.model + " on " + c.board + ")");
    kovrom_test::Scenario s = update_of(c.model, c.board, {});
    std::fill(s.flash->begin(), s.flash->begin() + c.blank_bottom, 0xFF);
    const std::vector<uint8_t> image = image_for(static_cast<uint32_t>(s.flash->size()));
    s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_TRUE(ends_with(r.console, "     Programming Done!\n\r" + verify_line + flash_complete))
        << r.console;
    EXPECT_TRUE(r.flash == image) << "the flash differs from the image";
    // On the screen the closing line stands where the verify line was.
    const std::string screen = r.screen_text();
    EXPECT_NE(screen.find("\n     Flash Complete .....\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Verify ROM data now"), std::string::npos) << screen;

    if (c.erase_operations >= 0) {
        EXPECT_EQ(r.report["erase_operations"], c.erase_operations);
    }
    const nlohmann::json& units = r.report["units"];
    ASSERT_EQ(units.size(), image.size() / unit_size);
    for (size_t u = 0; u < units.size(); ++u) {
        const bool was_blank = u * unit_size < c.blank_bottom;
        EXPECT_EQ(units[u]["erased"], was_blank ? 0 : c.erases_per_unit)
            << "unit " << units[u]["address"];
    }
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, DirectUpdateFamilies, testing::ValuesIn(family_cases),
                         [](const testing::TestParamInfo<FamilyCase>& info) {
                             std::string name = info.param.model;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace
