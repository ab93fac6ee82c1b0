// Direct writes into the text screen of the simulated PC.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/run/console.h"
#include "kovrom/run/text_screen.h"
#include "sim/devices/text_screen.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

struct ScreenCase {
    const char* what;
    uint8_t row;
    uint8_t column;
    std::string text;
    unsigned cells_written;
    uint8_t cursor_column;
};

TEST(ConsoleOutput, WriteTextAttrFillsCellsFromTheCursorAndStaysOnItsRow) {
    const ScreenCase cases[] = {
        {"name after a label", 9, 17, "SST 49LF004A", 12, 29},
        {"empty text", 3, 40, "", 0, 40},
        {"ends at the last column", 0, 70, "0123456789", 10, 79},
        {"runs past the last column", 5, 75, "ABCDEFGHIJ", 5, 79},
        {"runs past the last column of the last row", 24, 75, "ABCDEFGHIJ", 5, 79},
    };
    for (const ScreenCase& c : cases) {
        BoundMachine machine;
        sim::TextScreen& screen = machine.pc().screen();
        screen.set_mode3();
        kovrom::set_cursor(c.row, c.column);
        kovrom::write_text_attr(c.text.c_str(), 0x1E);

        for (unsigned i = 0; i < c.cells_written; ++i) {
            EXPECT_EQ(screen.character(c.row, c.column + i), static_cast<uint8_t>(c.text[i]))
                << c.what << " cell " << i;
            EXPECT_EQ(screen.attribute(c.row, c.column + i), 0x1E) << c.what << " cell " << i;
        }
        // Nothing beyond the text, and nothing wrapped onto the next row.
        if (c.column + c.cells_written < 80) {
            EXPECT_EQ(screen.attribute(c.row, c.column + c.cells_written), 0x07) << c.what;
        }
        if (c.row < 24) {
            EXPECT_EQ(screen.attribute(c.row + 1, 0), 0x07) << c.what;
        }
        EXPECT_EQ(screen.cursor_row(), c.row) << c.what;
        EXPECT_EQ(screen.cursor_column(), c.cursor_column) << c.what;
        EXPECT_EQ(machine.console(), "") << c.what << ": no DOS output";
    }
}
}  // namespace
}  // namespace kovrom_test
