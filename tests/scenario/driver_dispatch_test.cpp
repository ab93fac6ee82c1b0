// The driver's dispatch on whole runs: usage and error texts byte for byte,
// the fixed order of the option tests, the firmware bytes and the exit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver_texts.h"
#include "kovrom/run/run_state.h"
#include "support/images.h"
#include "support/scenario.h"
#include "support/trace_lines.h"

namespace {

using namespace driver_texts;
using kovrom_test::escaped;
using kovrom_test::run_scenario;
using kovrom_test::Scenario;

const std::string rom_256k = kovrom_test::as_string(kovrom_test::make_image(256 * 1024));

kovrom_test::ScenarioResult run_tail(const std::string& tail,
                                     const std::string& board = "default") {
    Scenario s;
    s.board = board;
    s.raw_tail = tail;
    s.files["BIOS.ROM"] = rom_256k;
    auto r = run_scenario(s);
    EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_EQ(r.report["files_open_at_end"], 0) << "the exit closes the main file";
    return r;
}

struct ConsoleCase {
    const char* what;
    std::string tail;
    std::string console;
};

TEST(DriverDispatch, RunsThatEndInTheDriverShowExactlyTheirTexts) {
    const std::string incorrect_mac = banner + long_error("Incorrect MAC code.");
    const ConsoleCase cases[] = {
        {"empty tail", "", usage},
        {"one character", " ", usage},
        {"help", " /?", usage},
        {"help before G, I and L", " BIOS.ROM /G /I /L /?", usage},
        {"unknown option", " BIOS.ROM /Z", usage},
        {"options without a name", " /C /R", usage},
        {"parameter error before L", " /L /Z", usage},
        {"odd MAC digits", " /M12345", incorrect_mac},
        {"empty MAC code", " /M /C", incorrect_mac},
        {"MAC code too long for its store", " /M" + std::string(58, '0'), incorrect_mac},
        {"error after an accepted M", " /M0011 /Z", incorrect_mac},
        {"missing ROM file", " NONE.ROM /C",
         banner + file_name_line("NONE.ROM") + long_error("File not found!")},
    };
    for (const ConsoleCase& c : cases) {
        auto r = run_tail(c.tail);
        EXPECT_EQ(r.console, c.console) << c.what << "\n" << escaped(r.console);
    }
}

// Either seek of the size step may fail; the run ends there, and the file
// the open gave stays the main handle, which the exit closes.
TEST(DriverDispatch, FailedSizeStepEndsTheRunAndTheExitClosesTheFile) {
    for (unsigned seek : {1u, 2u}) {
        Scenario s;
        s.raw_tail = " BIOS.ROM /C";
        s.files["BIOS.ROM"] = rom_256k;
        s.file_faults.seek_error.at_call = seek;
        auto r = run_scenario(s);
        EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_EQ(r.console, banner + file_name_line("BIOS.ROM") +
                                 "\n\r   - ERROR -    Get File size fail!\n\r")
            << "seek " << seek << "\n"
            << escaped(r.console);
        EXPECT_EQ(r.report["files_open_at_end"], 0) << "seek " << seek;
    }
}

TEST(DriverDispatch, UsageTextOnTheScreen) {
    auto r = run_tail(" /?");
    ASSERT_EQ(r.screen.size(), 25u);
    std::string line;  // 79 horizontal lines, U+2500 in UTF-8
    for (int i = 0; i < 79; ++i) line += "\xE2\x94\x80";
    EXPECT_EQ(r.screen[0], "");
    EXPECT_EQ(r.screen[1], blanks(15) + "KOV FLASH Programming Utility For DOS     Ver.7.00.13");
    EXPECT_EQ(r.screen[3], line);
    EXPECT_EQ(r.screen[4], "Usage: KOVROM ROM_FILE /<COMMAND1>");
    EXPECT_EQ(r.screen[6], "<Command>");
    EXPECT_EQ(r.screen[8], blanks(6) + "-B : Disable Boot Block Programming.");
    EXPECT_EQ(r.screen[15], line);
    EXPECT_EQ(r.screen[16], "");
}

// The banner, the file name and the size come before the path choice; what
// follows belongs to the paths. (With no ISA bridge the direct path ends
// before its probe replaces the size code.)
TEST(DriverDispatch, UpdateRunShowsBannerNameAndSizeThenReadsTheFirmwareBytes) {
    Scenario s;
    s.board_profile = sim::load_board("no_isa_bridge");
    s.board_profile->firmware_overrides[0xF479] = '5';
    s.board_profile->firmware_overrides[0xF409] = 0x38;
    s.raw_tail = " BIOS.ROM /C";
    s.files["BIOS.ROM"] = rom_256k;
    auto r = run_scenario(s);
    const std::string start = banner + file_name_line("BIOS.ROM") + size_line("00040000");
    EXPECT_EQ(r.console.substr(0, start.size()), start) << escaped(r.console);
    EXPECT_EQ(kovrom::run.rom_size_code, '5');
    EXPECT_EQ(kovrom::run.firmware_class, 0x38);
    EXPECT_EQ(r.report["files_open_at_end"], 0);
}

TEST(DriverDispatch, SaveAndMacRunsOpenNoRomFile) {
    const struct {
        const char* what;
        std::string tail;
        std::string start;
    } cases[] = {
        {"S shows the name but no size", " SAVE.ROM /S", banner + file_name_line("SAVE.ROM")},
        {"K has no effect with S", " SAVE.ROM /S /K", banner + file_name_line("SAVE.ROM")},
        {"M shows no name", " /M001122334455", banner},
        {"M before S", " X.ROM /S /M0011", banner},
    };
    // With no ISA bridge the direct path ends before its own save.
    for (const auto& c : cases) {
        auto r = run_tail(c.tail, "no_isa_bridge");
        EXPECT_EQ(r.console.substr(0, c.start.size()), c.start) << c.what;
        EXPECT_EQ(r.console.find("ROM Size"), std::string::npos) << c.what;
        EXPECT_EQ(r.console.find("ROM File Name", c.start.size()), std::string::npos) << c.what;
        EXPECT_EQ(r.files.count("SAVE.ROM"), 0u) << c.what << ": the driver creates nothing";
    }
}

TEST(DriverDispatch, SupportListsStandAloneWhateverElseIsGiven) {
    auto lists = run_tail(" /L");
    EXPECT_EQ(lists.console.rfind("\n\r-  Flash Part Support List  - \n\r", 0), 0u)
        << "no banner before the lists\n"
        << escaped(lists.console);
    for (const char* tail : {" X.ROM /S /K /C /R /O /A /-B /-N /L", " /l", " /M0011 /L"}) {
        auto r = run_tail(tail);
        EXPECT_EQ(r.console, lists.console) << tail;
        EXPECT_EQ(r.files.count("X.ROM"), 0u) << tail;
    }
}

bool starts_with(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The default board's firmware has no flash service: the service path's
// first step leaves "no service" pending and goes on to the direct path, and
// the GPNV erase ends with that message. The identity check refuses an
// image on firmware without a "_TG_" block. The default board's part is
// identified, so the direct path updates it.
TEST(DriverDispatch, EachPathEndsWithTheMessageOfTheStepItReached) {
    const std::string opened = banner + file_name_line("BIOS.ROM") + size_line("00040000");
    const std::string complete = "\r     Flash Complete ....." + std::string(14, ' ') + "\n\r";
    const std::string tag_not_found = "\n\r   - ERROR -    BIOS Tag Not Found.....";
    const struct {
        const char* what;
        std::string tail;
        std::string start;
        std::string end;
    } cases[] = {
        {"update through the service path", " BIOS.ROM", opened, complete},
        {"O skips the service path", " BIOS.ROM /O", opened, complete},
        {"save", " SAVE.ROM /S", banner + file_name_line("SAVE.ROM"),
         "\n\r\n\r\x10 BIOS ROM data saving successful.\n\r"},
        {"MAC update without the service", " /M001122334455", banner, banner + no_service},
        {"identity check on firmware without a tag", " BIOS.ROM /K", opened + tag_not_found,
         opened + tag_not_found},
        {"GPNV erase before I and L: nothing but its message", " /L /I /G", no_service, no_service},
        // The last ID read of the probe: the default board's part.
        {"identification before L, without banner", " /L /I",
         "\n\rChipset Vendor : ", "\r\n2AAA B6BF "},
    };
    for (const auto& c : cases) {
        auto r = run_tail(c.tail);
        EXPECT_TRUE(starts_with(r.console, c.start)) << c.what << "\n" << escaped(r.console);
        EXPECT_TRUE(ends_with(r.console, c.end)) << c.what << "\n" << escaped(r.console);
        EXPECT_EQ(r.console.find("Support List"), std::string::npos) << c.what;
    }
}

// The MAC code is written only through the firmware's service. On a board
// without one an M run ends with the message that says so, before the
// chipset is touched or the flash is reached, whether O is given or not; a
// save with M is still a save and takes the direct path.
TEST(DriverDispatch, MacUpdateWithoutTheServiceEndsBeforeAnyFlashAccess) {
    const std::vector<uint8_t> flash = kovrom_test::make_image(256 * 1024, 7);
    for (const char* tail : {" /M001122334455", " /O /M001122334455", " /M001122334455 /O"}) {
        Scenario s;
        s.build = kovrom_test::com_build_unavailable().empty() ? kovrom_test::Build::both
                                                               : kovrom_test::Build::host;
        s.raw_tail = tail;
        s.flash = flash;
        s.trace = true;
        const auto r = run_scenario(s);
        EXPECT_EQ(r.end, sim::RunEnd::exit) << tail << ": " << r.message;
        EXPECT_EQ(r.console, banner + no_service) << tail << "\n" << escaped(r.console);
        EXPECT_TRUE(kovrom_test::same_bytes(flash, r.flash)) << tail;
        EXPECT_EQ(r.report.at("erase_operations"), 0) << tail;
        EXPECT_EQ(r.report.at("program_operations"), 0) << tail;
        EXPECT_EQ(r.report.at("rom_writes_enabled"), false) << tail;
        // The flash sits at the top of 4 GiB and every chipset register
        // behind a port: neither the flash window nor any port is reached.
        for (const kovrom_test::TracedCycle& c : kovrom_test::traced_cycles(r.trace)) {
            EXPECT_FALSE(c.space == sim::CycleSpace::io && c.write)
                << tail << ": port write " << std::hex << c.address;
            EXPECT_FALSE(c.space == sim::CycleSpace::memory && c.address >= 0x100000)
                << tail << ": flash window cycle at " << std::hex << c.address;
        }
    }
    // S with M saves through the direct path, as it did.
    Scenario save;
    save.raw_tail = " SAVE.ROM /S /M0011";
    const auto r = run_scenario(save);
    EXPECT_TRUE(ends_with(r.console, "\n\r\n\r\x10 BIOS ROM data saving successful.\n\r"))
        << escaped(r.console);
    ASSERT_EQ(r.files.count("SAVE.ROM"), 1u);
    const std::string& saved = r.files.at("SAVE.ROM");
    EXPECT_TRUE(kovrom_test::same_bytes(r.flash, std::vector<uint8_t>(saved.begin(), saved.end())));
}

}  // namespace
