// Console output of the simulated DOS.
#include <gtest/gtest.h>

#include <string>

#include "sim/core/run_end.h"
#include "sim/dos/dos_console.h"

namespace {

// Captures output through both the console's own byte log and the teletype callback, and checks
// how a `$` ends a string, prints as a single character, or stops the run when it is missing.
TEST(DosConsole, StringStopsAtDollarAndReachesTeletype) {
    sim::DosConsole console;
    std::string screen;
    console.set_teletype([&](uint8_t c) { screen += static_cast<char>(c); });
    console.print_string("\n\rROM$never");
    console.print_char('$');  // a single character is printed as it is
    console.print_string("$");
    EXPECT_EQ(console.bytes(), "\n\rROM$");
    EXPECT_EQ(screen, console.bytes());
}

TEST(DosConsole, StringWithoutDollarStopsTheRun) {
    sim::DosConsole console;
    const char text[] = {'A', 'B', 'C', 'D'};
    try {
        // The explicit size bounds the search for the terminator; the four bytes still reach the
        // console before the stop.
        console.print_string(text, sizeof text);
        FAIL() << "no stop";
    } catch (const sim::RunStop& stop) {
        EXPECT_EQ(stop.end, sim::RunEnd::fault);
        EXPECT_NE(stop.message.find("$"), std::string::npos);
    }
    EXPECT_EQ(console.bytes(), "ABCD");
}

}  // namespace
