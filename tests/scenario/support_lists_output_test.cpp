// The L run: both lists byte for byte on a cleared screen, nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/scenario.h"

namespace {

// The name must not be longer than the width: the subtraction is unsigned, so a longer name would
// wrap to a huge count and the string constructor would throw.
std::string padded(const std::string& name, size_t width) {
    return name + std::string(width - name.size(), ' ');
}

// Builds the text from its own tables instead of asking the program, so a name dropped, renamed or
// moved in the program's lists shows up as a console difference. The order of the entries matters,
// because the result is compared as one string.
std::string expected_lists() {
    const char* parts[] = {
        "AMD 29F002T",       "AMD 29F002BXT",     "ATMEL 49F002T",     "ST M29F002T",
        "SST 29EE020",       "SST 39SF020P",      "SST 39SF020",       "SST 49LF020",
        "SST 39VF020",       "SST 49LF002/A",     "IMT 29F002T",       "MOSEL V29C51002T",
        "SYNCMOS 29C51002T", "MXIC 29F002T",      "MXIC 29F022T",      "AMIC 29002L",
        "PMC 29F002T",       "Hyundai HY29F002T", "WINBOND W49V002F",  "WINBOND W49F002U",
        "WINBOND W29C020",   "WINBOND W49V002P",  "EON EN29F002T",     "GTK 35LV020",
        "Hyundai HY29F040A", "SST 49LF004",       "SST 49LF040 (LPC)", "SST 28SF040A",
        "SST 49LF004A",      "AMD 29F040B",       "MXIC 29F040",       "BRIGHT BM29F040",
        "Megaewin MM29F040", "Megaewin M29LF040", "AMIC A29040L",      "INTEL N82802AB",
        "ST M50FW040",       "GTK 35LV040",       "IMT 29F004T",       "MOSEL V29C51004T",
        "SYNCMOS 29C51004T", "WINBOND W29C040",   "WINBOND W39V040F",  "WINBOND W39V040AP",
        "PMC 49FL004T",      "INTEL N82802AC",    "ST M50FW080",       "SST 49LF008",
    };
    const char* chipsets[] = {
        "VIA 686A/B Chipset",
        "VIA VT8233 Chipset",
        "VIA VT8233C Chipset",
        "VIA VT8235 Chipset",
        "VIA VT8237 Chipset",
        "Intel PIIX4 Chipset",
        "Intel FW82801AA Chipset",
        "Intel ICH2 Chipset",
        "Intel ICH3 Mobile",
        "Intel ICH3 Server",
        "Intel ICH4",
        "Intel ICH5",
        "SiS Chipset",
        "nVIDIA MCP Chipset",
        "ST Client Chipset",
    };
    // A comma lost between two names would join them into one literal without an error; the counts
    // turn that into a failed build.
    static_assert(std::size(parts) == 48 && std::size(chipsets) == 15);
    std::string out = "\n\r-  Flash Part Support List  - \n\r";
    // 17 is the length of the longest part names, such as "SYNCMOS 29C51002T", which get no
    // blanks; "AMD 29F002T" has 11 characters and gets 6.
    for (const char* name : parts) out += padded(name, 17) + "\n\r";
    out += "\n\r-  Chipset Support List  - \n\r";
    // The chipset column is wider: 23 fits "Intel FW82801AA Chipset" exactly, and "Intel ICH4"
    // gets 13 blanks.
    for (const char* name : chipsets) out += padded(name, 23) + "\n\r";
    return out;
}

kovrom_test::ScenarioResult run_with(std::vector<std::string> words) {
    kovrom_test::Scenario s;
    s.words = std::move(words);
    return kovrom_test::run_scenario(s);
}

TEST(SupportLists, PrintsBothListsAndNothingElse) {
    const std::string lists = expected_lists();
    // L alone, after a file name that is never opened, and with every option
    // that L outranks.
    const std::vector<std::vector<std::string>> command_lines = {
        {"/L"},        {"NOFILE.ROM", "/L"}, {"/L", "/S"},           {"/L", "/K"},
        {"/L", "/-B"}, {"/L", "/-N"},        {"/L", "/C"},           {"/L", "/R"},
        {"/L", "/O"},  {"/L", "/A"},         {"/M00E0123456", "/L"}, {"/l"},
    };
    for (const auto& words : command_lines) {
        // No command line here has more than two words, so the first two name the failing one in
        // full.
        SCOPED_TRACE(words.front() + (words.size() > 1 ? " " + words[1] : ""));
        const kovrom_test::ScenarioResult r = run_with(words);
        EXPECT_EQ(r.end, sim::RunEnd::exit);
        // Equality, not a search: a banner, an error about NOFILE.ROM or a message from the
        // outranked option would fail the row.
        EXPECT_EQ(r.console, lists);
        EXPECT_EQ(r.report["files_open_at_end"], 0);
    }
}

TEST(SupportLists, QuestionMarkGpnvAndIdentifyOutrankL) {
    const std::string banner_start = "\n\r               KOV FLASH Programming Utility For DOS";
    struct Case {
        std::vector<std::string> words;
        std::string starts_with;
    };
    // "/?" is tried on both sides of "/L", so its precedence cannot come from the position on the
    // command line.
    const std::vector<Case> cases = {
        {{"/L", "/?"}, banner_start},
        {{"/?", "/L"}, banner_start},
        // The identification run goes straight to the chipset set-up.
        {{"/L", "/I"}, "\n\rChipset Vendor : VIA 686A/B Chipset     "},
        {{"/G", "/L"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words[0] + " " + c.words[1]);
        const kovrom_test::ScenarioResult r = run_with(c.words);
        // Both list headings contain "Support List", so one search rules out either list.
        EXPECT_EQ(r.console.find("Support List"), std::string::npos) << r.console;
        // rfind from position 0 can match only at the start, which makes this a prefix test. The
        // empty prefix of the "/G" row matches any console, so that row rests on the search above.
        EXPECT_EQ(r.console.rfind(c.starts_with, 0), 0u) << r.console;
    }
}

}  // namespace
