// Console primitives on the simulated PC: the hexadecimal forms, the flash
// part line, the identification trace and direct writes into the screen.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/run/console.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/text_screen.h"
#include "sim/devices/text_screen.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

struct PrintCase {
    const char* what;
    std::function<void()> print;
    std::string expected;
};

TEST(ConsoleOutput, NumbersAndLineBreaksInTheirExactForms) {
    const PrintCase cases[] = {
        {"hex8 low digit", [] { kovrom::print_hex8(0x0A); }, "0A"},
        {"hex8 both digits", [] { kovrom::print_hex8(0xF5); }, "F5"},
        {"hex8 with blank", [] { kovrom::print_hex8_blank(0x00); }, "00 "},
        {"hex16 high byte first", [] { kovrom::print_hex16_blank(0x1FFF); }, "1FFF "},
        {"hex16 zero", [] { kovrom::print_hex16_blank(0); }, "0000 "},
        {"hex32 zero", [] { kovrom::print_hex32_h(0); }, "00000000H"},
        {"hex32 384 KiB", [] { kovrom::print_hex32_h(0x60000); }, "00060000H"},
        {"hex32 all digits", [] { kovrom::print_hex32_h(0xFEDCBA98); }, "FEDCBA98H"},
        {"new line is CR LF", [] { kovrom::new_line(); }, "\r\n"},
    };
    BoundMachine machine;
    for (const PrintCase& c : cases) {
        c.print();
        EXPECT_EQ(machine.take_console(), c.expected) << c.what;
    }
}

TEST(ConsoleOutput, UnknownFlashPartsAreNamedByTheClosingRow) {
    BoundMachine machine;
    for (uint16_t id : {uint16_t{0xFFFF}, uint16_t{0x1234}}) {
        kovrom::print_flash_part_vendor(id);
        EXPECT_EQ(machine.take_console(), "\n\rFlash Part Vendor : Unknow Flash     ")
            << std::hex << id;
    }
}

// The word holds the device code high and the manufacturer code low; the
// first row that carries it names the part, blanks included.
TEST(ConsoleOutput, FlashPartLineNamesTheRowWithTheWord) {
    const struct {
        uint16_t id;
        const char* name;
    } cases[] = {
        {0xB001, "AMD 29F002T      "},  // first row
        {0x01B0, "Unknow Flash     "},  // the same codes the other way round
        {0x8240, "SYNCMOS 29C51002T"},  // a name that fills the field
        {0xA401, "AMD 29F040B      "},
        {0x5ABF, "SST 49LF008      "},  // last row before the closing one
    };
    BoundMachine machine;
    for (const auto& c : cases) {
        kovrom::print_flash_part_vendor(c.id);
        EXPECT_EQ(machine.take_console(), std::string("\n\rFlash Part Vendor : ") + c.name)
            << std::hex << c.id;
    }
}

TEST(ConsoleOutput, ProbeTraceOnlyWithTheIdentifyOption) {
    using namespace kovrom;
    const struct {
        OptionFlags options;
        bool traced;
    } cases[] = {
        {default_option_flags, false},
        {static_cast<OptionFlags>(~option_identify), false},
        {option_identify, true},
        {default_option_flags | option_identify | option_save, true},
    };
    for (const auto& c : cases) {
        const ProbeTrace trace = probe_trace_for(c.options);
        EXPECT_EQ(trace != nullptr, c.traced) << std::hex << c.options;
    }
    BoundMachine machine;
    const ProbeTrace trace = probe_trace_for(option_identify);
    ASSERT_NE(trace, nullptr);
    trace(0x2AAA, 0xB6BF);
    trace(0x0000, 0xFFFF);
    EXPECT_EQ(machine.take_console(), "\r\n2AAA B6BF \r\n0000 FFFF ");
}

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
