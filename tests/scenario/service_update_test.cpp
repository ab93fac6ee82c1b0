// The update through the firmware's flash service on whole runs: what it
// shows, what it writes, what the B and N options keep, and C and R.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "driver_texts.h"
#include "service_runs.h"

namespace {

using namespace driver_texts;
using namespace service_runs;
using kovrom_test::run_scenario;
using kovrom_test::same_bytes;

// Eight upper-case digits and an H, so 0x40000 becomes "00040000H": nine characters and the
// terminator, well within the buffer.
std::string hex32(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%08XH", value);
    return text;
}

// The track of 32 dots is printed first, then a carriage return takes the marks back over it. The
// console keeps both as plain text, so the dots stay in the expected string even under a full row
// of marks.
std::string bar(const std::string& marks) {
    std::string text = "\r";
    text.append(32, '.');
    text += '\r';
    return text + marks;
}

// Everything after the "ROM Size : " line of an update that passes on the
// first attempt with nothing reserved.
std::string update_console(uint32_t boot_block, uint32_t nvram) {
    std::string blank_block;
    for (int i = 0; i < 4; ++i) blank_block += blanks(65) + "\n\r";
    // A full bar has 32 marks whatever the flash size: 64 units of 4 KiB on a 256 KiB part and 128
    // on a 512 KiB part both fill the same row.
    const std::string marks(32, '\x10');
    // Nothing follows "Flash Part Name: " here although the boards have a part name: the name does
    // not appear in the console text, and the test looks for it in screen_text instead.
    return "\n\rFlash Part Name: \n\rBootBlock : " + hex32(boot_block) +
           "\n\rNVRAM : " + hex32(nvram) + "\n\r" + separator + blank_block + "\n\r" + bar(marks) +
           "     Erasing Done!\n\r" + bar(marks) + "     Programming Done!\n\r" +
           "\n\r\r     Verify ROM data now..." + "\r     Flash Complete ....." + blanks(14) +
           "\n\r";
}

TEST(ServiceUpdate, WritesTheImageAndShowsEachStepInBothModes) {
    const struct {
        const char* board;
        const char* part_name;
        bool area;
    } cases[] = {
        {"via686_service_register_256k", "SST 39SF020A", false},
        {"via686_service_area_512k", "SST 39SF040", true},
        {"via686_service_class38_256k", "SST 39SF020A", true},
    };
    for (const auto& c : cases) {
        const sim::Board board = board_with(c.board);
        auto s = update(board);
        auto r = run_scenario(s);
        const std::string size = hex32(board.flash_size);
        const std::string expected =
            banner + file_name_line("BIOS.ROM") + "\n\rROM Size : " + size +
            update_console(board.service.boot_block_size, board.service.nvram_size);
        // The whole console is compared, so an extra retry message, a " ... Reserved" suffix or a
        // changed blank run fails as surely as a missing line.
        EXPECT_EQ(r.console, expected) << c.board << "\n" << message_of(r);
        EXPECT_NE(r.screen_text().find(std::string("Flash Part Name: ") + c.part_name),
                  std::string::npos)
            << c.board << "\n"
            << r.screen_text();
        EXPECT_TRUE(same_bytes(s.files.at("BIOS.ROM"), kovrom_test::as_string(r.flash))) << c.board;
        // With nothing reserved and a single attempt, each 4 KiB unit is erased once and written
        // once: 0x40000 / 0x1000 = 64 calls of each kind. A repeated unit would raise the count.
        const unsigned units = board.flash_size / 0x1000;
        EXPECT_EQ(calls_of(r, 1).size(), units) << c.board;
        EXPECT_EQ(calls_of(r, 2).size(), units) << c.board;
        EXPECT_EQ(closed(r), c.area) << c.board << ": the closing call is made in area mode only";
        // In register mode there is no area to open, so the first call is already the buffer
        // check, function 4.
        EXPECT_EQ(calls(r).front().function, c.area ? 0x8Bu : 4u)
            << c.board << ": the area is opened before any call";
    }
}

// With a 512 KiB part whose boot block and NVRAM are 64 KiB each: the
// reserved units, as top_distance ranges (first, last], are never erased or
// written, in either attempt, and keep the board's bytes.
TEST(ServiceUpdate, BootBlockAndNvramOptionsReserveTheServicesUnitsInEveryAttempt) {
    const struct {
        std::vector<std::string> options;
        uint32_t reserved_low;  // reserved: reserved_low < d <= reserved_high
        uint32_t reserved_high;
        const char* boot_block_suffix;
        const char* nvram_suffix;
    } cases[] = {
        {{}, 0, 0, "", ""},
        {{"/-B"}, 0, 0x10000, " ... Reserved", ""},
        {{"/-N"}, 0x10000, 0x20000, "", " ... Reserved"},
        {{"/-B", "/-N"}, 0, 0x20000, " ... Reserved", " ... Reserved"},
    };
    // The first read of the verification fails: the update takes a second attempt.
    const sim::Board board = board_with("via686_service_register_512k", {"service-status@3:17"});
    for (const auto& c : cases) {
        auto s = update(board, c.options);
        auto r = run_scenario(s);
        const std::string what = c.options.empty() ? "default" : c.options.front();
        ASSERT_NE(r.console.find("Flash Complete ....."), std::string::npos) << what << "\n"
                                                                             << message_of(r);
        EXPECT_NE(r.console.find("\n\rBootBlock : 00010000H" + std::string(c.boot_block_suffix) +
                                 "\n\rNVRAM : 00010000H" + c.nvram_suffix + "\n\r" + separator),
                  std::string::npos)
            << what << "\n"
            << message_of(r);

        auto reserved = [&](uint32_t d) { return d > c.reserved_low && d <= c.reserved_high; };
        std::multiset<uint32_t> expected_units;
        for (uint32_t d = board.flash_size; d >= 0x1000; d -= 0x1000)
            if (!reserved(d)) expected_units.insert({d, d});  // once per attempt
        for (unsigned function : {1u, 2u}) {
            std::multiset<uint32_t> units;
            for (const Call& call : calls_of(r, function)) {
                units.insert(call.edi);
                EXPECT_EQ(call.ecx, 0x1000u);
            }
            EXPECT_EQ(units, expected_units) << what << ", function " << function;
        }
        // The report's units count what the service did to the part as the
        // part counts its own work: an erase per call, every byte written.
        // Two attempts: twice each.
        const nlohmann::json& report_units = r.report["units"];
        ASSERT_EQ(report_units.size(), board.flash_size / 0x1000) << what;
        for (uint32_t u = 0; u < report_units.size(); ++u) {
            const bool kept = reserved(board.flash_size - u * 0x1000);
            EXPECT_EQ(report_units[u]["erased"], kept ? 0 : 2) << what << ", unit " << u;
            EXPECT_EQ(report_units[u]["programmed"], kept ? 0 : 2 * 0x1000)
                << what << ", unit " << u;
        }

        const std::string image = s.files.at("BIOS.ROM");
        for (uint32_t d = board.flash_size; d >= 0x1000; d -= 0x1000) {
            const size_t at = board.flash_size - d;
            const auto& source = reserved(d) ? kovrom_test::as_string(board.flash_image) : image;
            EXPECT_TRUE(same_bytes(source.substr(at, 0x1000),
                                   kovrom_test::as_string(r.flash).substr(at, 0x1000)))
                << what << ", unit at top_distance " << std::hex << d;
        }
    }
}

TEST(ServiceUpdate, ClearsTheCmosWithCAndResetsWithR) {
    const sim::Board board = board_with("via686_service_register_256k");
    const std::string cmos_at_start = run_scenario(update(board, {"/-B"})).report.at("cmos");
    const struct {
        std::vector<std::string> options;
        const char* end;
        bool cmos_cleared;
        bool complete_shown;
        bool kbc_stuck = false;  // the reset pulse is lost
    } cases[] = {
        {{"/C"}, "exit", true, true},         {{"/R"}, "reset", false, false},
        {{"/C", "/R"}, "reset", true, false}, {{"/C", "/R"}, "exit", true, true, true},
        {{"/R"}, "exit", false, true, true},
    };
    for (const auto& c : cases) {
        auto s = update(board, c.options);
        if (c.kbc_stuck) s.faults = {"kbc-stuck"};
        auto r = run_scenario(s);
        const std::string what = c.options.back() + (c.kbc_stuck ? " kbc-stuck" : "");
        EXPECT_EQ(r.report.at("end"), c.end) << what;
        EXPECT_EQ(r.report.at("cmos") != cmos_at_start, c.cmos_cleared) << what;
        EXPECT_EQ(r.console.find("Flash Complete") != std::string::npos, c.complete_shown)
            << what << "\n"
            << message_of(r);
        EXPECT_NE(r.console.find("Verify ROM data now..."), std::string::npos) << what;
        // What the report makes of it, from the console and the CMOS alone.
        EXPECT_EQ(r.report.at("cmos_cleared"), c.cmos_cleared) << what;
        if (r.end == sim::RunEnd::reset)
            EXPECT_EQ(r.report.at("reached"), "verified-update") << what;
        else
            EXPECT_TRUE(r.report.at("reached").is_null()) << what;
        // A reset that R asked for and that never came is told, by the
        // program under "Flash Complete" and by the report from the machine.
        const bool reset_lost = c.options.back() == "/R" && c.kbc_stuck;
        EXPECT_EQ(r.report.at("reset_failed"), reset_lost) << what;
        EXPECT_EQ(r.console.find("System reset failed") != std::string::npos, reset_lost)
            << what << "\n"
            << message_of(r);
        if (reset_lost) {
            EXPECT_EQ(r.report.at("end_kind"), "error") << what;
        }
    }
}

// The service reports nothing: no name, no area lines, nothing reserved
// even when -B asks for it, and the update still goes through.
TEST(ServiceUpdate, GoesOnWithoutNameOrAreasWhenGetInfoFails) {
    // Both runs pass no options. When "/-B" or "/-N" is given, the reservation rows in
    // service_keeps_test.cpp expect the opposite on the 256 KiB board: without sizes to reserve
    // by, the run ends before any erase.
    for (const char* name : {"via686_service_info_fails_256k", "via686_service_info_fails_512k"}) {
        const sim::Board board = board_with(name);
        auto s = update(board);
        auto r = run_scenario(s);
        EXPECT_EQ(r.console.find("Flash Part Name"), std::string::npos) << name;
        EXPECT_EQ(r.console.find("BootBlock"), std::string::npos) << name;
        EXPECT_NE(r.console.find("Flash Complete ....."), std::string::npos) << name << "\n"
                                                                             << message_of(r);
        // Unknown area sizes must not shorten the update: every 4 KiB unit is still written once,
        // 64 on the smaller part and 128 on the larger.
        EXPECT_EQ(calls_of(r, 2).size(), board.flash_size / 0x1000u) << name;
        EXPECT_TRUE(same_bytes(s.files.at("BIOS.ROM"), kovrom_test::as_string(r.flash))) << name;
    }
}

}  // namespace
