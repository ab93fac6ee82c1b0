// The B and N options on the direct path, for a 256 KiB part and for both
// kinds of row of the 512 KiB list: the reserved units are neither erased
// nor programmed and keep their bytes, the bars show them as dots, the
// verify passes over them although they differ from the image, and the run
// still reports the stretch it reserved.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "direct_update_support.h"
#include "simlink/binding.h"

namespace {

using namespace direct_update_test;

struct ReservedCase {
    const char* model;
    const char* board;
    std::vector<std::string> options;
    // The reserved stretch as distances below 4 GiB: [top - from, top - to).
    uint32_t from;
    uint32_t to;
};

const ReservedCase reserved_cases[] = {
    // 256 KiB: NVRAM FFFF8000-FFFFBFFF, boot block FFFFC000 up.
    {"SST39SF020", "default", {"/-B"}, 0x4000, 0},
    {"SST39SF020", "default", {"/-N"}, 0x8000, 0x4000},
    {"SST39SF020", "default", {"/-B", "/-N"}, 0x8000, 0},
    // Rows 0 to 4 of the 512 KiB list: NVRAM FFFD0000-FFFEFFFF, boot block FFFF0000 up.
    {"AM29F040", "ich5", {"/-B"}, 0x10000, 0},
    {"82802AB", "ich5", {"/-N"}, 0x30000, 0x10000},
    {"SST49LF004A", "ich5", {"/-B", "/-N"}, 0x30000, 0},
    // Rows 5 to 8: the 16 KiB areas of the 256 KiB list.
    {"V29C51004T", "ich5", {"/-B"}, 0x4000, 0},
    {"SST28SF040A", "ich5", {"/-N"}, 0x8000, 0x4000},
    {"W29C040", "ich5", {"/-B", "/-N"}, 0x8000, 0},
};

// Failures name the row, not its bytes.
void PrintTo(const ReservedCase& c, std::ostream* out) {
    *out << c.model;
}

class DirectUpdateReserved : public testing::TestWithParam<ReservedCase> {};

// The 32 marks of each bar in the console, in order.
std::vector<std::string> bars(const std::string& console) {
    std::string empty_bar = "\r";
    empty_bar.append(32, '.');
    empty_bar += '\r';
    std::vector<std::string> out;
    for (size_t at = console.find(empty_bar); at != std::string::npos;
         at = console.find(empty_bar, at + 1))
        out.push_back(console.substr(at + empty_bar.size(), 32));
    return out;
}

TEST_P(DirectUpdateReserved, ReservedUnitsAreLeftAsTheyWere) {
    const ReservedCase& c = GetParam();
    kovrom_test::Scenario s = update_of(c.model, c.board, {}, c.options);
    const std::vector<uint8_t> before = *s.flash;
    const uint32_t size = static_cast<uint32_t>(before.size());
    const std::vector<uint8_t> image = image_for(size, 7);
    s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_TRUE(ends_with(r.console, verify_line + flash_complete)) << r.console;
    const uint32_t first = size - c.from;  // offsets in the part
    const uint32_t end = size - c.to;
    auto reserved = [&](uint32_t offset) { return offset >= first && offset < end; };

    size_t wrong = 0;
    for (uint32_t o = 0; o < size; ++o) wrong += r.flash[o] != (reserved(o) ? before[o] : image[o]);
    EXPECT_EQ(wrong, 0u) << "bytes not as the reserved area says";
    // What kovsim's map shows as reserved: the stretch as chosen, although
    // the verify counted its length down while skipping it.
    const simlink::LastRunReserved chosen = simlink::reserved_area_of_last_run();
    EXPECT_EQ(chosen.start, c.from);
    EXPECT_EQ(chosen.length, c.from - c.to);

    const nlohmann::json& units = r.report["units"];
    for (uint32_t u = 0; u < units.size(); ++u) {
        if (!reserved(u * unit_size)) continue;
        EXPECT_EQ(units[u]["erased"], 0) << units[u]["address"];
        EXPECT_EQ(units[u]["programmed"], 0) << units[u]["address"];
    }

    // A mark per 128 KiB / 32 of the part, from the bottom unit up; a
    // reserved unit's mark is a dot.
    const uint32_t units_per_mark = size / 0x20000;
    std::string expected_bar;
    for (uint32_t i = 0; i < 32; ++i)
        expected_bar += reserved(i * units_per_mark * unit_size) ? '.' : '\x10';
    EXPECT_EQ(bars(r.console), (std::vector<std::string>{expected_bar, expected_bar}));
}

INSTANTIATE_TEST_SUITE_P(BAndN, DirectUpdateReserved, testing::ValuesIn(reserved_cases),
                         [](const testing::TestParamInfo<ReservedCase>& info) {
                             std::string name = info.param.model;
                             for (const std::string& option : info.param.options)
                                 name += option.substr(2);
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name;
                         });

}  // namespace

namespace {

// A part whose boot block is locked out takes no erase or program there: a
// plain update fails at the boot block's erase, one with "-B" completes and
// leaves the boot block as it was.
TEST(DirectUpdateReservedBootBlock, ALockedOutBootBlockNeedsMinusB) {
    const struct {
        std::vector<std::string> options;
        std::string console_end;
    } cases[] = {
        {{}, "\n\rErase flash part fail!\n\r"},
        {{"/-B"}, verify_line + flash_complete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        kovrom_test::Scenario s;
        s.board_profile = sim::load_board("via686_boot_block_locked");
        s.flash = power_on_contents(*s.board_profile);
        const std::vector<uint8_t> before = *s.flash;
        const std::vector<uint8_t> image = image_for(static_cast<uint32_t>(before.size()), 11);
        s.words = {"BIOS.ROM", "/O"};
        s.words.insert(s.words.end(), c.options.begin(), c.options.end());
        s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

        EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_TRUE(ends_with(r.console, c.console_end)) << r.console;
        const size_t boot_block = before.size() - 0x4000;
        EXPECT_TRUE(
            std::equal(before.begin() + boot_block, before.end(), r.flash.begin() + boot_block));
    }
}

}  // namespace

namespace {

// A firmware hub block that the firmware locked down keeps its lock until
// the next reset. The update stops before any erase when a unit it would
// write lies in such a block, and goes on when the B and N options keep the
// block out of it; the blocks above a locked-down one are still unlocked.
TEST(DirectUpdateReservedLockedDown, ALockedDownBlockStopsOnlyAnUpdateThatWouldWriteIt) {
    const uint32_t block = 0x10000;
    const struct {
        unsigned locked_down;  // block number; the others power up write-locked
        std::vector<std::string> options;
        bool completes;
        // The units kept as they were, as distances below 4 GiB: [top - from, top - to).
        uint32_t from;
        uint32_t to;
    } cases[] = {
        // The board as it is: its top block, the boot block, locked down.
        {7, {}, false, 0, 0},
        {7, {"/-N"}, false, 0, 0},
        {7, {"/-B"}, true, block, 0},
        {7, {"/-B", "/-N"}, true, 3 * block, 0},
        // The NVRAM area is blocks 5 and 6.
        {5, {"/-N"}, true, 3 * block, block},
        {6, {"/-B"}, false, 0, 0},
        {6, {"/-B", "/-N"}, true, 3 * block, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.locked_down) + " " +
                     ::testing::PrintToString(c.options));
        kovrom_test::Scenario s;
        s.board_profile = sim::load_board("ich4_fwh_locked_down");
        s.board_profile->flash.locks = {{c.locked_down, 0x03}};
        s.flash = power_on_contents(*s.board_profile);
        const std::vector<uint8_t> before = *s.flash;
        const uint32_t size = static_cast<uint32_t>(before.size());
        const std::vector<uint8_t> image = image_for(size, 13);
        s.words = {"BIOS.ROM", "/O"};
        s.words.insert(s.words.end(), c.options.begin(), c.options.end());
        s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        if (!c.completes) {
            EXPECT_TRUE(ends_with(r.console, "ST M50FW040      \n\rErase flash part fail!\n\r"))
                << r.console;
            EXPECT_EQ(r.report["erase_operations"], 0);
            EXPECT_EQ(r.report["program_operations"], 0);
            EXPECT_TRUE(r.flash == before) << "the flash changed";
            continue;
        }
        EXPECT_TRUE(ends_with(r.console, verify_line + flash_complete)) << r.console;
        const uint32_t first = size - c.from, end = size - c.to;
        size_t wrong = 0;
        for (uint32_t o = 0; o < size; ++o)
            wrong += r.flash[o] != (o >= first && o < end ? before[o] : image[o]);
        EXPECT_EQ(wrong, 0u) << "bytes not as the reserved area says";
    }
}

}  // namespace
