// The simulated DOS as a whole: the version call, and a Ctrl-C at key input.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "sim/core/run_end.h"
#include "sim/dos/dos.h"

namespace {

// Builds a whole simulated DOS from a small configuration, then checks the version call and how a
// queued Ctrl-C ends the program.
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
    // With `a` at the head of the queue the check passes and consumes nothing, so the read below
    // still gets it.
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
    // The Ctrl-C was taken off the queue by the check that stopped the run; `z` is left.
    EXPECT_EQ(dos.keys_left(), 1u);
}

}  // namespace
