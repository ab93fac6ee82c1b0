// Every wait of the program on the hardware has a bound: on a board where
// that hardware never answers (a keyboard controller that takes no byte, a
// stuck refresh toggle, a flash part that stays busy, a lock register that
// will not clear, a service port with nothing behind it), the run still ends
// through the exit with the message of the step that waited, after the
// wait's bound and not much later, and never by the simulator's watchdog.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sim/board.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

struct NeverAnswers {
    const char* name;
    const char* board;
    const char* part = "";  // the board's own part when empty
    std::vector<std::string> faults = {};
    std::vector<std::string> options = {};  // after the file name
    const char* end_message;
    // The run's simulated length: at least `min_s` where the wait that never
    // ends makes up most of the run (so the bound was not cut short), at
    // most `max_s` (so it was not many times longer).
    double min_s;
    double max_s;
    // Erased at power-on below the firmware's top 64 KiB, so the erase pass
    // is short and the program pass's wait makes up most of the run.
    bool blank_part = false;
    bool flash_kept = false;  // the run ends before any erase or program
};

void PrintTo(const NeverAnswers& c, std::ostream* os) {
    *os << c.name;
}

const char* const erase_fail = "Erase flash part fail!";
const char* const write_fail = "Write flash part fail!";
const char* const complete = "Flash Complete .....";
const char* const complete_reset_failed =
    "Flash Complete ..... System reset failed, please press the reset button.....";
const char* const no_buffer = "Can't allocate a buffer at sequence physical memory!";

const NeverAnswers cases[] = {
    // The A20 sequence gives up after its 0x40000 status polls (about 0.26 s).
    {.name = "KeyboardControllerBeforeA20",
     .board = "default",
     .faults = {"kbc-stuck"},
     .end_message = "Chipset Initialize failed.....",
     .min_s = 0.25,
     .max_s = 1.0,
     .flash_kept = true},
    // The reset pulse is lost: after the reset wait (65,536 levels, about
    // 0.99 s) the run ends telling the user to reset the machine.
    {.name = "KeyboardControllerIgnoresTheReset",
     .board = "via686_service_register_256k",
     .faults = {"kbc-stuck"},
     .options = {"/R"},
     .end_message = complete_reset_failed,
     .min_s = 0.99,
     .max_s = 30.0},
    {.name = "RefreshToggleStuckThroughAnUpdate",
     .board = "default",
     .faults = {"refresh-stuck"},
     .end_message = complete,
     .min_s = 0.0,
     .max_s = 10.0},
    // 2000 confirmation reads about 1 ms apart, the delay counted in port
    // reads.
    {.name = "RefreshToggleStuckWhileTheEraseIsConfirmed",
     .board = "default",
     .faults = {"refresh-stuck", "erase-not-blank"},
     .end_message = erase_fail,
     .min_s = 1.5,
     .max_s = 10.0},
    {.name = "RefreshToggleStuckAndTheResetIgnored",
     .board = "via686_service_register_256k",
     .faults = {"refresh-stuck", "kbc-stuck"},
     .options = {"/R"},
     .end_message = complete_reset_failed,
     .min_s = 0.99,
     .max_s = 30.0},
    // The 30 s erase bound counted in polls, eight to a level.
    {.name = "RefreshToggleStuckAndTheToggleBitNeverSettles",
     .board = "default",
     .faults = {"refresh-stuck", "erase-hang"},
     .end_message = erase_fail,
     .min_s = 30.0,
     .max_s = 60.0},
    // The toggle bit and the status register: 30 s for an erase, 1 s for a
    // program.
    {.name = "ToggleBitDuringJedecErase",
     .board = "default",
     .part = "SST39SF020",
     .faults = {"erase-hang"},
     .end_message = erase_fail,
     .min_s = 30.0,
     .max_s = 32.0},
    {.name = "ToggleBitDuringJedecProgram",
     .board = "default",
     .part = "SST39SF020",
     .faults = {"program-hang"},
     .end_message = write_fail,
     .min_s = 1.0,
     .max_s = 3.0,
     .blank_part = true},
    {.name = "ToggleBitDuringSst28Erase",
     .board = "piix4_sst28sf040",
     .faults = {"erase-hang"},
     .end_message = erase_fail,
     .min_s = 30.0,
     .max_s = 32.0},
    {.name = "ToggleBitAfterAPageWrite",
     .board = "via8235_w29c040",
     .faults = {"program-hang"},
     .end_message = write_fail,
     .min_s = 1.0,
     .max_s = 3.0,
     .blank_part = true},
    {.name = "StatusRegisterDuringHubErase",
     .board = "ich5",
     .part = "82802AB",
     .faults = {"erase-hang"},
     .end_message = erase_fail,
     .min_s = 30.0,
     .max_s = 32.0},
    {.name = "StatusRegisterDuringHubProgram",
     .board = "ich5",
     .part = "82802AB",
     .faults = {"program-hang"},
     .end_message = write_fail,
     .min_s = 1.0,
     .max_s = 3.0,
     .blank_part = true},
    // A locked-down register never reads back clear: 256 tries, then the run
    // stops before anything is erased.
    {.name = "LockRegisterNeverClears",
     .board = "ich4_fwh_locked_down",
     .end_message = erase_fail,
     .min_s = 0.0,
     .max_s = 5.0,
     .flash_kept = true},
    // Every call is one port write: the probe's calls, all unanswered, are
    // counted out.
    {.name = "ServicePortSilentInRegisterMode",
     .board = "via686_service_register_256k",
     .faults = {"service-silent"},
     .end_message = no_buffer,
     .min_s = 0.0,
     .max_s = 5.0,
     .flash_kept = true},
    // The GPNV erase's get info goes unanswered: the run ends as if the
    // firmware had no service.
    {.name = "ServicePortSilentForTheGpnvErase",
     .board = "via686_service_register_256k",
     .faults = {"service-silent"},
     .options = {"/G"},
     .end_message = "System doesn't support KOV RUP service!!",
     .min_s = 0.0,
     .max_s = 5.0,
     .flash_kept = true},
    {.name = "ServicePortSilentInParameterAreaMode",
     .board = "via686_service_area_256k",
     .faults = {"service-silent"},
     .end_message = no_buffer,
     .min_s = 0.0,
     .max_s = 5.0,
     .flash_kept = true},
};

class HardwareNeverAnswers : public testing::TestWithParam<NeverAnswers> {};

TEST_P(HardwareNeverAnswers, EndsWithTheStepsMessageWithinTheWaitsBound) {
    const NeverAnswers& c = GetParam();
    kovrom_test::Scenario s;
    s.board_profile = sim::load_board(c.board);
    if (*c.part) sim::set_board_part(*s.board_profile, c.part);
    const uint32_t size = s.board_profile->flash_size;
    std::vector<uint8_t> before = s.board_profile->flash_image;
    if (c.blank_part) std::fill(before.begin(), before.end() - 0x10000, 0xFF);
    s.flash = before;
    s.faults = c.faults;
    s.words = {"BIOS.ROM"};
    s.words.insert(s.words.end(), c.options.begin(), c.options.end());
    s.files["BIOS.ROM"] = kovrom_test::as_string(kovrom_test::make_image(size, 0x5A));

    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_EQ(r.report.at("end_message"), c.end_message) << r.screen_text();
    EXPECT_EQ(r.report.at("files_open_at_end"), 0);
    // Every R row reaches the reset, which cannot happen here.
    const bool asked_reset = std::find(c.options.begin(), c.options.end(), "/R") != c.options.end();
    EXPECT_EQ(r.report.at("reset_failed"), asked_reset);
    const double seconds = r.report.at("simulated_us").get<double>() / 1e6;
    EXPECT_GE(seconds, c.min_s);
    EXPECT_LE(seconds, c.max_s);
    if (c.flash_kept) {
        EXPECT_TRUE(r.flash == before) << "the flash changed";
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, HardwareNeverAnswers, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<NeverAnswers>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
