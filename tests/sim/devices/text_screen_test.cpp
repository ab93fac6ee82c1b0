// The text screen: teletype output, scrolling, mode 3, the cursor calls and
// the UTF-8 dump.
#include <gtest/gtest.h>

#include <string>

#include "sim/devices/text_screen.h"
#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

// Feeds bytes to the text screen and compares the cells, the cursor and the UTF-8 lines that
// result. Most tests use a bare screen, filled through this helper one byte at a time or by direct
// writes to its memory. The mode and DOS tests go through a whole simulated PC instead, to show
// that BIOS calls, far memory accesses and DOS output all reach the same screen.
void type(sim::TextScreen& screen, const std::string& text) {
    for (char c : text) screen.teletype(static_cast<uint8_t>(c));
}

TEST(TextScreen, TeletypeHandlesControlBytes) {
    struct Case {
        const char* what;
        std::string text;
        std::string line0, line1;
        uint8_t row, column;
    };
    // In the first case Flash covers five of the six letters of Verify, so the y survives and the
    // cursor stops at column 5. In the BS case the cursor goes from column 3 back to 1, X replaces
    // b, and c stays because moving left erases nothing.
    const Case cases[] = {
        {"CR returns to column 0 and overwrites", "Verify\rFlash", "Flashy", "", 0, 5},
        {"LF keeps the column", "ab\ncd", "ab", "  cd", 1, 4},
        {"LF CR as the catalogue writes it", "ab\n\rcd", "ab", "cd", 1, 2},
        {"BS moves left without erasing", "abc\b\bX", "aXc", "", 0, 2},
        {"BS at column 0 stays", "\bX", "X", "", 0, 1},
        {"BEL shows nothing",
         "a\x07"
         "b",
         "ab", "", 0, 2},
        {"line wraps after column 79", std::string(80, 'x') + "y", std::string(80, 'x'), "y", 1, 1},
    };
    for (const Case& c : cases) {
        sim::TextScreen screen;
        type(screen, c.text);
        const auto lines = screen.lines_utf8();
        EXPECT_EQ(lines[0], c.line0) << c.what;
        EXPECT_EQ(lines[1], c.line1) << c.what;
        EXPECT_EQ(screen.cursor_row(), c.row) << c.what;
        EXPECT_EQ(screen.cursor_column(), c.column) << c.what;
    }
}

TEST(TextScreen, ScrollsUpAtTheBottomAndKeepsAttributes) {
    sim::TextScreen screen;
    screen.mem_write(sim::TextScreen::base + 1, 0x1F);  // row 0 column 0: white on blue
    for (int i = 0; i < 26; ++i) type(screen, "line " + std::to_string(i) + "\r\n");
    const auto lines = screen.lines_utf8();
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[0], "line 2");
    EXPECT_EQ(lines[23], "line 25");
    EXPECT_EQ(lines[24], "");
    EXPECT_EQ(screen.cursor_row(), 24);
    EXPECT_EQ(screen.attribute(24, 0), 0x07) << "the new bottom line is blank";

    // A new screen is needed because the scrolling above carried the coloured cell off the top.
    sim::TextScreen fresh;
    fresh.mem_write(sim::TextScreen::base + 1, 0x4E);
    type(fresh, "K");
    EXPECT_EQ(fresh.character(0, 0), 'K');
    EXPECT_EQ(fresh.attribute(0, 0), 0x4E) << "teletype writes the character only";
}

TEST(TextScreen, ModeSetClearsAndHomesTheCursor) {
    auto pc = make_pc();
    pc->far_write8(0xB800, 0, 'Z');
    pc->far_write8(0xB800, 1, 0x70);
    pc->bios_set_cursor(10, 40);
    uint8_t row = 0, column = 0;
    pc->bios_get_cursor(row, column);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(column, 40);
    pc->bios_set_video_mode(3);
    EXPECT_EQ(pc->far_read8(0xB800, 0), ' ');
    EXPECT_EQ(pc->far_read8(0xB800, 1), 0x07);
    pc->bios_get_cursor(row, column);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
    // Mode 3 is accepted above, while a request for mode 13h stops the run as a fault.
    auto stop = sim_test::stop_of([&] { pc->bios_set_video_mode(0x13); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::fault);
}

// A cursor stored off the screen draws the next character at the nearest
// cell on it.
TEST(TextScreen, TeletypeBringsAnOffScreenCursorBack) {
    struct Case {
        uint8_t row, column;
        unsigned drawn_row, drawn_column;
    };
    // Row and column are limited separately: column 200 becomes 79 with row 3 kept, and row 40
    // becomes 24 with column 5 kept.
    for (const Case& c : {Case{3, 200, 3, 79}, Case{40, 5, 24, 5}}) {
        sim::TextScreen screen;
        screen.set_cursor(c.row, c.column);
        type(screen, "X");
        EXPECT_EQ(screen.character(c.drawn_row, c.drawn_column), 'X')
            << int(c.row) << "," << int(c.column);
    }
}

TEST(TextScreen, DumpsCodePage437AsUtf8WithTrailingBlanksTrimmed) {
    sim::TextScreen screen;
    type(screen, "\xC4\xC4\x10 \x81  ");
    // A cell is two bytes, character then attribute, and a row has 80 cells, so offset 2 * 80 is
    // row 1, column 0. Its blank is not trimmed because the '!' follows it.
    screen.mem_write(sim::TextScreen::base + 2 * 80, 0x00);  // a NUL cell shows as a blank
    screen.mem_write(sim::TextScreen::base + 2 * 81, '!');
    const std::string dump = screen.dump_utf8();
    EXPECT_EQ(dump.substr(0, dump.find('\n')), "──► ü");
    EXPECT_EQ(screen.lines_utf8()[1], " !");
    // Blank rows count too: each of the 25 rows ends in a newline, even when trimming leaves it
    // empty.
    size_t newlines = 0;
    for (char c : dump) newlines += c == '\n';
    EXPECT_EQ(newlines, 25u);
}

TEST(TextScreen, DosOutputReachesTheScreen) {
    auto pc = make_pc();
    pc->dos().print_string("Hello\n\rworld$ignored");
    EXPECT_EQ(pc->screen().lines_utf8()[0], "Hello");
    EXPECT_EQ(pc->screen().lines_utf8()[1], "world");
}

}  // namespace
