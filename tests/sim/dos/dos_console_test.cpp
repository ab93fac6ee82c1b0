// Console output, the version call and the key queue of the simulated DOS.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/dos/dos.h"
#include "sim/dos/dos_console.h"
#include "sim/dos/key_queue.h"
#include "sim/run_end.h"

namespace {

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
        console.print_string(text, sizeof text);
        FAIL() << "no stop";
    } catch (const sim::RunStop& stop) {
        EXPECT_EQ(stop.end, sim::RunEnd::fault);
        EXPECT_NE(stop.message.find("$"), std::string::npos);
    }
    EXPECT_EQ(console.bytes(), "ABCD");
}

TEST(DosKeyQueue, KeysInOrderThenStop) {
    sim::KeyQueue keys(
        std::string("\x1b"
                    "y\r",
                    3));
    EXPECT_EQ(keys.read_key(), 0x1B);
    EXPECT_EQ(keys.read_key(), 'y');
    EXPECT_EQ(keys.read_key(), '\r');
    EXPECT_EQ(keys.keys_left(), 0u);
    try {
        keys.read_key();
        FAIL() << "no stop";
    } catch (const sim::RunStop& stop) {
        EXPECT_EQ(stop.end, sim::RunEnd::no_key);
    }
}

}  // namespace

namespace {

sim::DosConfig config_with_keys(std::string keys, uint8_t oem) {
    sim::DosConfig config;
    config.drive_folder = std::filesystem::temp_directory_path();
    config.keys = std::move(keys);
    config.oem_number = oem;
    return config;
}

TEST(Dos, VersionCarriesTheOemNumber) {
    for (uint8_t oem : {0xFF, 0x00, 0x42}) {
        sim::Dos dos(config_with_keys("", oem));
        EXPECT_EQ(dos.version().oem, oem);
        EXPECT_EQ(dos.version().major, 5);
    }
}

TEST(Dos, CtrlCAtKeyInputEndsTheProgram) {
    sim::Dos dos(config_with_keys("a\x03z", 0xFF));
    EXPECT_FALSE(dos.break_check(0x08));
    EXPECT_EQ(dos.read_key().key, 'a');
    try {
        dos.break_check(0x08);
        FAIL() << "no stop";
    } catch (const sim::RunStop& stop) {
        EXPECT_EQ(stop.end, sim::RunEnd::exit);
    }
    EXPECT_EQ(dos.return_code(), 0);
    EXPECT_EQ(dos.console_bytes(), "^C\r\n");
    EXPECT_EQ(dos.keys_left(), 1u);
}

}  // namespace
