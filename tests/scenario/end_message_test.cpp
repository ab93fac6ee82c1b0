// What a run ended with, as the report gives it to scripts: the message the
// exit printed in plain form and its kind, or none when nothing was printed.
#include <gtest/gtest.h>

#include "kovrom/run/messages.h"
#include "simlink/end_message.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom::Message;
using kovrom_test::run_scenario;
using kovrom_test::Scenario;

// Both builds read the end message off the console; each run of the table
// must give the message and kind its command line calls for, the same on
// the host build and on KOVROM.COM (when it can run here).
TEST(EndMessage, ReportNamesTheMessagePrintedAtTheEnd) {
    struct Case {
        std::vector<std::string> words;
        const char* message;  // nullptr: the report's end_message is null
        const char* kind;
        bool whole;  // `message` is the whole text, not only its start
    };
    const Case cases[] = {
        {{"BIOS.ROM"}, "Flash Complete .....", "success", true},  // a whole direct update
        {{"MISSING.ROM"}, "File not found!", "error", true},
        {{"/L"}, nullptr, "none", true},              // the lists end without a message
        {{"BIOS.ROM", "/I"}, nullptr, "none", true},  // so does an identification
        {{"SAVED.ROM", "/S"}, "\u25BA BIOS ROM data saving successful.", "success", true},
        // Glued options refused: the usage screen, as one line.
        {{"BIOS.ROM", "/C/R"}, "KOV FLASH Programming Utility For DOS", "usage", false},
    };
    const bool com = kovrom_test::com_build_unavailable().empty();
    for (const Case& c : cases) {
        Scenario s;
        s.build = com ? kovrom_test::Build::both : kovrom_test::Build::host;
        s.words = c.words;
        s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(0x40000));
        auto r = run_scenario(s);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_EQ(r.report["end_kind"], c.kind) << c.words[0];
        EXPECT_TRUE(r.report["before-stop"].is_null()) << "the run ended on its own";
        if (!c.message) {
            EXPECT_TRUE(r.report["end_message"].is_null()) << r.report.dump();
            continue;
        }
        ASSERT_TRUE(r.report["end_message"].is_string()) << r.report.dump();
        const std::string said = r.report["end_message"].get<std::string>();
        if (c.whole)
            EXPECT_EQ(said, c.message) << c.words[0];
        else
            EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
    }
}

// Only the message the console ends with is the end message: one printed
// earlier and followed by other output is not.
TEST(EndMessage, OnlyTheMessageTheConsoleEndsWithCounts) {
    const std::string complete = "\r     Flash Complete ....." + std::string(14, ' ') + "\n\r";
    EXPECT_EQ(simlink::end_message_from_console("x" + complete).text, "Flash Complete .....");
    EXPECT_FALSE(simlink::end_message_from_console(complete + "x").text.has_value());
    EXPECT_FALSE(simlink::end_message_from_console(complete.substr(1, 12)).text.has_value());
    EXPECT_FALSE(simlink::end_message_from_console("").text.has_value());
    EXPECT_EQ(simlink::end_message_from_console("").kind, "none");
}

// A reset prints nothing at the end: the report says how far the run had
// come and whether the CMOS settings were left for the firmware to rebuild
// (the whole job on both builds, the others on the host build: an update on
// the emulated 386 takes seconds). A failed write ends in an error instead.
TEST(EndMessage, ResetReportsWhatTheRunReached) {
    struct Case {
        std::vector<std::string> words;
        std::vector<std::string> faults;
        sim::RunEnd end;
        const char* reached;  // nullptr: null in the report
        bool cmos_cleared;
        bool both_builds;
    };
    const Case cases[] = {
        {{"BIOS.ROM", "/C", "/R"}, {}, sim::RunEnd::reset, "verified-update", true, true},
        {{"BIOS.ROM", "/R"}, {}, sim::RunEnd::reset, "verified-update", false, false},
        {{"BIOS.ROM", "/C"}, {}, sim::RunEnd::exit, nullptr, true, false},
        {{"BIOS.ROM", "/C", "/R"},
         {"stuck-bit@FFFC1000:3"},
         sim::RunEnd::exit,
         nullptr,
         false,
         false},
    };
    const bool com = kovrom_test::com_build_unavailable().empty();
    for (const Case& c : cases) {
        Scenario s;
        s.build = com && c.both_builds ? kovrom_test::Build::both : kovrom_test::Build::host;
        s.words = c.words;
        s.faults = c.faults;
        s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(0x40000));
        auto r = run_scenario(s);
        const std::string what = c.words.back() + (c.faults.empty() ? "" : " " + c.faults[0]);
        ASSERT_EQ(r.end, c.end) << what << ": " << r.message;
        if (c.reached)
            EXPECT_EQ(r.report["reached"], c.reached) << what;
        else
            EXPECT_TRUE(r.report["reached"].is_null()) << what << ": " << r.report["reached"];
        EXPECT_EQ(r.report["cmos_cleared"], c.cmos_cleared) << what;
    }
}

// Only a verification with no error or usage text after it counts.
TEST(EndMessage, VerifiedUpdateNeedsTheVerificationAndNoErrorAfterIt) {
    const std::string verify = "\r     Verify ROM data now...";
    EXPECT_EQ(simlink::reached_before_reset("x" + verify), "verified-update");
    EXPECT_EQ(simlink::reached_before_reset(verify + "\r\n"), "verified-update");
    EXPECT_EQ(simlink::reached_before_reset("\r     Erasing ..."), "none");
    EXPECT_EQ(simlink::reached_before_reset(""), "none");
    const std::string error = "\n\rWrite flash part fail!\n\r";
    EXPECT_EQ(simlink::reached_before_reset(verify + error), "none");
    EXPECT_EQ(simlink::reached_before_reset(verify + error + verify), "verified-update");
}

TEST(EndMessage, PlainTextDropsLineBreaksBlanksAndTheErrorPrefix) {
    struct Case {
        Message message;
        const char* plain;
        const char* kind;
    };
    const Case cases[] = {
        {Message::chipset_not_supported, "Chipset not supported.....", "error"},
        {Message::flash_complete, "Flash Complete .....", "success"},
        {Message::update_complete, "Update Complete .....", "success"},
        {Message::gpnv_area_erased, nullptr, "success"},
        {Message::rom_saving_successful, nullptr, "success"},
        {Message::erase_flash_part_fail, "Erase flash part fail!", "error"},
        {Message::no_rup_service, "System doesn't support KOV RUP service!!", "error"},
    };
    for (const Case& c : cases) {
        const std::string plain = simlink::plain_message_text(c.message);
        if (c.plain) {
            EXPECT_EQ(plain, c.plain);
        }
        EXPECT_EQ(plain.find_first_of("\r\n"), std::string::npos) << plain;
        EXPECT_EQ(plain.find("ERROR"), std::string::npos) << plain;
        EXPECT_FALSE(plain.empty());
        EXPECT_NE(plain.front(), ' ');
        EXPECT_NE(plain.back(), ' ');
        EXPECT_STREQ(simlink::message_kind(c.message), c.kind) << plain;
    }
    // The mark before the save message is code page 437's triangle, in UTF-8.
    EXPECT_EQ(simlink::plain_message_text(Message::rom_saving_successful),
              "\u25BA BIOS ROM data saving successful.");
}

}  // namespace
