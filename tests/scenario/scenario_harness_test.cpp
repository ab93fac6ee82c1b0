// The scenario harness itself: what a run sees and what it gives back.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "sim/session.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom_test::run_scenario;
using kovrom_test::Scenario;

// A Scenario describes the files, command words, flash and faults of one run, and these tests
// check that run_scenario() passes them to the program and hands back what the run left. The same
// Scenario can be changed and run again, and the second run starts from its fields alone. Trace
// and drive folder come back empty unless asked for, and a caller that keeps the drive has to
// delete it. Set-ups that cannot be run throw instead of giving a result.
TEST(ScenarioHarness, UsageRunGivesConsoleScreenReportAndDrive) {
    Scenario s;  // no words: the usage text, then back to DOS
    s.files["BIOS.ROM"] = "image";
    s.files["SUB/NOTE.TXT"] = "note";
    s.keep_drive = true;
    auto r = run_scenario(s);

    EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
    // The console holds the raw output, with the blank before CR LF; the screen text checked below
    // ends the same row at its last visible character.
    EXPECT_NE(r.console.find("Usage: KOVROM ROM_FILE /<COMMAND1> \r\n"), std::string::npos)
        << kovrom_test::escaped(r.console);
    ASSERT_EQ(r.screen.size(), 25u);
    EXPECT_NE(r.screen_text().find("Usage: KOVROM ROM_FILE /<COMMAND1>\n"), std::string::npos)
        << r.screen_text();
    EXPECT_EQ(r.report["end"], "exit");
    // Only the presence of these entries is required; their values are left open here.
    for (const char* key : {"simulated_us", "cmos", "interrupts_enabled", "nmi_masked", "a20",
                            "flat_limits", "files_open_at_end", "rom_writes_enabled", "keys_left"})
        EXPECT_TRUE(r.report.contains(key)) << key;
    EXPECT_EQ(r.report["files_open_at_end"], 0);
    EXPECT_EQ(r.files.at("BIOS.ROM"), "image");
    EXPECT_EQ(r.files.at("SUB/NOTE.TXT"), "note");
    EXPECT_TRUE(r.trace.empty());
    // An assertion, so that the test stops before remove_all() if no folder was kept.
    ASSERT_TRUE(std::filesystem::is_directory(r.drive));
    std::filesystem::remove_all(r.drive);
}

// The first run names a file but gives no command, so its flash must come back equal to the image
// put in.
TEST(ScenarioHarness, FreshDriveAndFlashPerRun) {
    Scenario s;
    s.words = {"BIOS.ROM"};
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(256 * kovrom_test::kib));
    s.flash = kovrom_test::make_image(256 * kovrom_test::kib, 5);
    s.trace = true;
    auto first = run_scenario(s);
    EXPECT_TRUE(kovrom_test::same_bytes(*s.flash, first.flash));
    // After the command tail in the program segment prefix (08000h..080FFh),
    // the program reads the firmware's bytes at F000:F479 once the file is open.
    auto past_tail = std::find_if(first.trace.begin(), first.trace.end(), [](const auto& line) {
        // Trace addresses have eight digits, so "000080" matches 00008000 to 000080FF, the whole
        // prefix. The first line without it is the next access: F0000h + F479h = 000FF479.
        return line.find("mem R 000080") == std::string::npos;
    });
    // The iterator is dereferenced next, which is undefined at end().
    ASSERT_NE(past_tail, first.trace.end());
    EXPECT_NE(past_tail->find("000FF479"), std::string::npos) << *past_tail;
    EXPECT_TRUE(first.drive.empty());

    // Assigning the whole map drops BIOS.ROM, so one file is expected back.
    s.files = {{"LEFT.BIN", "x"}};
    // With no image given, the run uses the board's own flash contents, 256 KiB here.
    s.flash.reset();
    s.trace = false;
    auto second = run_scenario(s);
    EXPECT_EQ(second.files.size(), 1u);  // nothing carried over from the first run
    EXPECT_TRUE(second.trace.empty());
    EXPECT_FALSE(kovrom_test::same_bytes(first.flash, second.flash));  // the board's own
    EXPECT_EQ(second.flash.size(), 256 * kovrom_test::kib);
}

// The file exists in both cases, so the messages can only come from the injected faults. A denied
// open is also reported as "File not found!".
TEST(ScenarioHarness, DosFaultsReachTheProgram) {
    struct Case {
        const char* what;
        sim::FileFaults faults;
        const char* message;
    };
    sim::FileFaults open_fails, seek_fails;
    // The 1 selects the first open call.
    open_fails.open_error = {1, sim::dos_error::access_denied};
    seek_fails.seek_error = {1, sim::dos_error::invalid_handle};
    const Case cases[] = {
        {"open", open_fails, "File not found!"},
        {"seek", seek_fails, "Get File size fail!"},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.words = {"BIOS.ROM"};
        s.files["BIOS.ROM"] = std::string(256 * kovrom_test::kib, '\xFF');
        s.file_faults = c.faults;
        auto r = run_scenario(s);
        EXPECT_EQ(r.end, sim::RunEnd::exit) << c.what;
        EXPECT_NE(r.console.find(c.message), std::string::npos)
            << c.what << ": " << kovrom_test::escaped(r.console);
    }
}

TEST(ScenarioHarness, RefusedSetUpsThrow) {
    Scenario wrong_flash;
    wrong_flash.flash = kovrom_test::make_image(1000);
    EXPECT_THROW(run_scenario(wrong_flash), sim::SessionError);
    Scenario long_tail;
    // The prefix has 128 bytes for the count, the text and a closing carriage return, which leaves
    // 126 characters; 127 is one too many.
    long_tail.raw_tail = std::string(127, 'A');
    EXPECT_THROW(run_scenario(long_tail), std::invalid_argument);
    Scenario escaping;
    // The ".." would place the file outside the drive folder.
    escaping.files["../OUT"] = "x";
    EXPECT_THROW(run_scenario(escaping), std::invalid_argument);
}

}  // namespace
