// The ROM file on whole runs: the size line for each file size, the name as
// typed, a "$" in the name, and names DOS folds or takes without extension.
#include <gtest/gtest.h>

#include <string>

#include "driver_texts.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using namespace driver_texts;
using kovrom_test::escaped;
using kovrom_test::run_scenario;
using kovrom_test::Scenario;

struct FileCase {
    const char* what;
    std::string tail;
    std::string host_name;
    size_t size;
    std::string shown_name;
    std::string digits;
};

TEST(RomFileDisplay, SizeLineFollowsTheNameForEveryFile) {
    const FileCase cases[] = {
        {"256 KiB", " BIOS.ROM", "BIOS.ROM", 0x40000, "BIOS.ROM", "00040000"},
        {"384 KiB", " BIOS.ROM", "BIOS.ROM", 0x60000, "BIOS.ROM", "00060000"},
        {"empty file", " EMPTY.ROM", "EMPTY.ROM", 0, "EMPTY.ROM", "00000000"},
        {"one byte short", " BIOS.ROM", "BIOS.ROM", 0x3FFFF, "BIOS.ROM", "0003FFFF"},
        {"name shown as typed, opened folded", " bios.rom", "BIOS.ROM", 1000, "bios.rom",
         "000003E8"},
        {"no extension", " BIOS", "BIOS", 0x40000, "BIOS", "00040000"},
        {"short extension", " B.R", "B.R", 0x40000, "B.R", "00040000"},
        {"\"$\" ends the name shown, not the one opened", " A$B.ROM", "A$B.ROM", 0x40000, "A",
         "00040000"},
    };
    for (const FileCase& c : cases) {
        Scenario s;
        s.raw_tail = c.tail;
        s.files[c.host_name] = kovrom_test::as_string(kovrom_test::make_image(c.size));
        auto r = run_scenario(s);
        const std::string start = banner + file_name_line(c.shown_name) + size_line(c.digits);
        EXPECT_EQ(r.console.substr(0, start.size()), start) << c.what << "\n" << escaped(r.console);
        EXPECT_EQ(r.files.at(c.host_name).size(), c.size) << c.what << ": file left as it was";
    }
}

// The drive folder answers to the board's one drive letter; a name on any
// other drive finds nothing there.
TEST(RomFileDisplay, OnlyTheBoardsDriveLetterReachesTheDriveFolder) {
    struct Case {
        const char* board;
        const char* tail;
        bool found;
    };
    const Case cases[] = {
        {"default", " A:BIOS.ROM", true},
        {"default", " c:BIOS.ROM", false},
        {"dosbox", " C:\\BIOS.ROM", true},
        {"dosbox", " A:BIOS.ROM", false},
    };
    for (const Case& c : cases) {
        Scenario s;
        s.board = c.board;
        s.raw_tail = c.tail;
        s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(0x1000));
        auto r = run_scenario(s);
        EXPECT_EQ(r.console.find("File not found!") == std::string::npos, c.found)
            << c.board << c.tail << "\n"
            << escaped(r.console);
    }
}

}  // namespace
