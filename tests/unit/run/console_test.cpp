// Console primitives on the simulated PC: the hexadecimal forms and the line
// break.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kovrom/run/console.h"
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

}  // namespace
}  // namespace kovrom_test
