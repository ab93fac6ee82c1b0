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

TEST(EndMessage, ReportNamesTheMessagePrintedAtTheEnd) {
    struct Case {
        std::vector<std::string> words;
        const char* message_start;  // nullptr: the report's end_message is null
        const char* kind;
    };
    const Case cases[] = {
        {{"BIOS.ROM"}, "Flash Complete .....", "success"},  // a whole direct update
        {{"MISSING.ROM"}, "File not found!", "error"},
        {{"/L"}, nullptr, "none"},  // the lists end without a message
        // Glued options refused: the usage screen, as one line.
        {{"BIOS.ROM", "/C/R"}, "KOV FLASH Programming Utility For DOS", "usage"},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.words = c.words;
        s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(0x40000));
        auto r = run_scenario(s);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_EQ(r.report["end_kind"], c.kind) << c.words[0];
        if (!c.message_start) {
            EXPECT_TRUE(r.report["end_message"].is_null()) << r.report.dump();
            continue;
        }
        ASSERT_TRUE(r.report["end_message"].is_string()) << r.report.dump();
        EXPECT_EQ(r.report["end_message"].get<std::string>().rfind(c.message_start, 0), 0u)
            << r.report["end_message"];
        EXPECT_TRUE(r.report["before-stop"].is_null()) << "the run ended on its own";
    }
}

// A .COM run's end message is read off its console: the same as the host
// build's run state says, for every kind of end (none where nothing was
// printed at the end).
TEST(EndMessage, ConsoleTellsTheSameMessageAsTheRunState) {
    const std::vector<std::vector<std::string>> command_lines = {
        {"BIOS.ROM"},         {"MISSING.ROM"},     {"/L"},
        {"BIOS.ROM", "/C/R"}, {"SAVED.ROM", "/S"}, {"BIOS.ROM", "/I"}};
    for (const auto& words : command_lines) {
        Scenario s;
        s.words = words;
        s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(0x40000));
        auto r = run_scenario(s);
        const simlink::EndMessage read = simlink::end_message_from_console(r.console);
        EXPECT_EQ(read.kind, r.report["end_kind"]) << words[0];
        if (r.report["end_message"].is_null())
            EXPECT_FALSE(read.text.has_value()) << words[0] << ": " << *read.text;
        else
            EXPECT_EQ(read.text, r.report["end_message"].get<std::string>()) << words[0];
    }
    EXPECT_FALSE(simlink::end_message_from_console("").text.has_value());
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
