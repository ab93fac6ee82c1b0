// The direct finish after a complete program pass: the verify decides, then
// C clears the CMOS, then R resets, and only then "Flash Complete .....";
// a reset the keyboard controller never carries out is told under it.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kovrom/driver/direct_finish.h"
#include "kovrom/run/option_flags.h"
#include "sim/core/run_end.h"
#include "sim/devices/cmos.h"
#include "support/rom_file_name.h"
#include "support/scripted_flash_fixture.h"

namespace kovrom_test {
namespace {

const std::string verify_line = "\r     Verify ROM data now...";
const std::string flash_complete = "\r     Flash Complete ....." + std::string(14, ' ') + "\n\r";
const std::string reset_failed =
    "   - ERROR -    System reset failed, please press the reset button.....\n\r";

// A message as DOS shows it: up to its "$".
std::string shown(kovrom::Message message) {
    std::string text;
    for (const char* c = kovrom::message_text(message); *c != '$'; ++c) text += *c;
    return text;
}

std::array<uint8_t, 128> cmos_pattern() {
    std::array<uint8_t, 128> bytes{};
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i + 1);
    return bytes;
}

TEST(DirectFinish, VerifyThenCmosClearThenResetThenTheClosingLine) {
    const struct {
        const char* what;
        kovrom::OptionFlags options;
        bool flash_matches;
        sim::RunEnd end;
        bool cmos_cleared;
        std::string console;
        bool kbc_stuck = false;  // the controller never takes a byte
    } cases[] = {
        {"plain", 0, true, sim::RunEnd::exit, false, verify_line + flash_complete},
        {"C", kovrom::option_clear_cmos, true, sim::RunEnd::exit, true,
         verify_line + flash_complete},
        {"R", kovrom::option_reboot, true, sim::RunEnd::reset, false, verify_line},
        {"C R", kovrom::option_clear_cmos | kovrom::option_reboot, true, sim::RunEnd::reset, true,
         verify_line},
        {"C R after a failed verify", kovrom::option_clear_cmos | kovrom::option_reboot, false,
         sim::RunEnd::exit, false,
         verify_line + "1FFF " + shown(kovrom::Message::flash_rom_cannot_be_programmed)},
        {"C R with the reset pulse lost", kovrom::option_clear_cmos | kovrom::option_reboot, true,
         sim::RunEnd::exit, true, verify_line + flash_complete + reset_failed, true},
        {"R with the reset pulse lost", kovrom::option_reboot, true, sim::RunEnd::exit, false,
         verify_line + flash_complete + reset_failed, true},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x40000, [&c](sim::Board& b) {
            b.cmos = cmos_pattern();
            if (c.kbc_stuck) b.faults.push_back("kbc-stuck");
        });
        const std::vector<uint8_t> file(0x40000, 0x5A);
        bench.put_file("BIOS.ROM", file);
        bench.part().cells = file;
        if (!c.flash_matches) bench.part().cells[0] = 0x00;
        name_rom_file("BIOS.ROM", 0x40000);
        kovrom::run.option_flags = c.options;
        std::ostringstream trace;
        bench.pc().trace().set_sink(&trace);

        sim::RunEnd end = sim::RunEnd::fault;
        try {
            kovrom::finish_direct_update();
        } catch (const sim::RunStop& stop) {
            end = stop.end;
        }
        EXPECT_EQ(end, c.end) << c.what;
        EXPECT_EQ(bench.console(), c.console) << c.what;

        std::array<uint8_t, 128> expected = cmos_pattern();
        if (c.cmos_cleared) {
            expected[0x0E] = 0x40;
            for (uint8_t index : {0x2E, 0x2F, 0x3E, 0x3F}) expected[index] = 0xFF;
        }
        EXPECT_EQ(bench.pc().cmos().bytes(), expected) << c.what;

        // The reset command comes after the last CMOS write.
        const std::string cycles = trace.str();
        const size_t reset = cycles.find("io  W 0064  FE");
        const size_t last_cmos = cycles.rfind("io  W 0071");
        const bool reset_asked = (c.options & kovrom::option_reboot) != 0 && c.flash_matches;
        EXPECT_EQ(reset != std::string::npos, reset_asked) << c.what;
        if (reset != std::string::npos && c.cmos_cleared) {
            EXPECT_LT(last_cmos, reset) << c.what;
        }
    }
}

}  // namespace
}  // namespace kovrom_test
