// Faults of the part, of DOS and of the power on the direct path: each ends
// the run with the message of the step that met it (or with the power
// gone), and every unit that no erase or program reached keeps its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "direct_update_support.h"

namespace {

using namespace direct_update_test;

const std::string erase_fail = "\n\rErase flash part fail!\n\r";
const std::string write_fail = "\n\rWrite flash part fail!\n\r";
const std::string read_fail = "\n\rRead File Fail!\n\r";
const std::string cannot_program =
    "\n\r   - ERROR -    Flash ROM cannot be correctly programmed....\n\r";
const std::string cannot_create = "\n\r\n\r   - ERROR -    Can't creat file !\n\r";

struct FaultCase {
    const char* name;
    const char* model;
    const char* board;
    std::vector<std::string> faults;
    std::string console_end;
    bool blank_part = false;  // the whole part erased at power-on
    std::vector<std::string> options = {};
    // The program step reached no unit from this one up (-1: no such bound).
    int programmed_below_unit = -1;
    // The DOS read of this number (from 1) moves half of what was asked.
    unsigned half_read_at = 0;
};

const FaultCase fault_cases[] = {
    {"EraseHangJedec", "SST39SF020", "default", {"erase-hang"}, erase_fail},
    {"EraseHangHub", "82802AB", "ich5", {"erase-hang"}, erase_fail},
    {"EraseNotBlank4K", "SST39SF020", "default", {"erase-not-blank"}, erase_fail},
    {"EraseNotBlank64K", "AM29F002T", "via686", {"erase-not-blank"}, erase_fail},
    // A byte that will not program keeps an AMD-type part busy (DQ6
    // toggling, DQ5 set) until a reset: the program step's bound ends it.
    {"StuckBitAmdKind", "AM29F002T", "via686", {"stuck-bit@0xFFFE1234"}, write_fail},
    {"StuckBitAmdKind512K", "AM29F040", "ich5", {"stuck-bit@0xFFFA0010"}, write_fail},
    // An SST-type part ends the program in its time with the byte as it
    // took: the verify finds it, and prints what its chunk holds after it.
    {"StuckBitSstKind",
     "SST39SF020",
     "default",
     {"stuck-bit@0xFFFE1234"},
     verify_line + verify_count_at(0xFFFE1234) + cannot_program},
    {"StuckBitW49FKind",
     "W49F002U",
     "sis",
     {"stuck-bit@0xFFFC3FFF"},
     verify_line + verify_count_at(0xFFFC3FFF) + cannot_program},
    {"StuckBitSst28", "SST28SF040A", "ich5", {"stuck-bit@0xFFFA0010"}, write_fail},
    {"HubEraseError", "82802AB", "ich5", {"fwh-status@0x20"}, erase_fail},
    {"HubProgramError", "82802AB", "ich5", {"fwh-status@0x10"}, write_fail, true},
    // Bit 5 is an erase error: a program that ends with it has succeeded.
    {"HubEraseBitAfterProgram",
     "82802AB",
     "ich5",
     {"fwh-status@0x20"},
     verify_line + flash_complete,
     true},
    {"LockedBlock", "82802AB", "ich5", {"locked-block@5"}, erase_fail},
    // The 20th read is unit 19's: units 0 to 18 are programmed, no other.
    {"FileReadInTheProgramPass",
     "SST39SF020",
     "default",
     {"file-read@20"},
     read_fail,
     false,
     {},
     19},
    // Half a unit read is no unit: nothing of it is programmed.
    {"ShortReadInTheProgramPass", "SST39SF020", "default", {}, read_fail, false, {}, 19, 20},
    // 64 reads of 4 KiB program the part; the third verify read fails.
    {"FileReadInTheVerify", "SST39SF020", "default", {"file-read@67"}, verify_line + read_fail},
    {"ShortWriteInTheSave",
     "SST39SF020",
     "default",
     {"short-write@3"},
     cannot_create,
     false,
     {"/S"}},
};

// Failures name the row, not its bytes.
void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

class DirectUpdateFaults : public testing::TestWithParam<FaultCase> {};

TEST_P(DirectUpdateFaults, EndWithTheStepsMessageAndLeaveUntouchedUnitsAlone) {
    const FaultCase& c = GetParam();
    kovrom_test::Scenario s = update_of(c.model, c.board, {});
    if (c.options == std::vector<std::string>{"/S"}) s.words = {"BIOS.ROM", "/S"};
    s.faults = c.faults;
    if (c.half_read_at != 0) s.file_faults.short_read = {c.half_read_at, 0x800};
    // A hang lasts the erase step's whole bound: on bus cycles three times as
    // slow the same virtual time costs a third of the cycles to simulate.
    if (c.faults == std::vector<std::string>{"erase-hang"}) {
        sim::BusTimings& t = s.board_profile->timings;
        t.io_ns *= 3;
        t.rom_isa_ns *= 3;
        t.rom_lpc_ns *= 3;
    }
    if (c.blank_part) {
        // The firmware's size code stays as it was: the running firmware is
        // a copy in shadow memory, not the flash.
        s.board_profile->firmware_overrides[0xF479] =
            (*s.flash)[s.flash->size() - 0x10000 + 0xF479];
        std::fill(s.flash->begin(), s.flash->end(), 0xFF);
    }
    const std::vector<uint8_t> before = *s.flash;
    std::vector<uint8_t> image = image_for(static_cast<uint32_t>(before.size()), 3);
    // A stuck bit shows only where the image wants it 0.
    for (const std::string& fault : c.faults)
        if (fault.rfind("stuck-bit@", 0) == 0)
            image[std::stoull(fault.substr(10), nullptr, 16) - (0x1'0000'0000ull - image.size())] &=
                0xFE;
    s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);

    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_TRUE(ends_with(r.console, c.console_end)) << r.console;
    const nlohmann::json& units = r.report["units"];
    ASSERT_EQ(units.size(), before.size() / unit_size);
    for (uint32_t u = 0; u < units.size(); ++u) {
        if (c.programmed_below_unit >= 0 && u >= static_cast<uint32_t>(c.programmed_below_unit)) {
            EXPECT_EQ(units[u]["programmed"], 0) << units[u]["address"];
        }
        if (units[u]["erased"] != 0 || units[u]["programmed"] != 0) continue;
        const auto from = before.begin() + u * unit_size;
        EXPECT_TRUE(std::equal(from, from + unit_size, r.flash.begin() + u * unit_size))
            << "untouched unit " << units[u]["address"] << " changed";
    }
    // The file read that failed stops the pass before its unit gets stale bytes.
    if (c.programmed_below_unit >= 0) {
        const uint32_t u = static_cast<uint32_t>(c.programmed_below_unit);
        EXPECT_TRUE(std::all_of(r.flash.begin() + u * unit_size,
                                r.flash.begin() + (u + 1) * unit_size,
                                [](uint8_t b) { return b == 0xFF; }));
    }
}

INSTANTIATE_TEST_SUITE_P(Injected, DirectUpdateFaults, testing::ValuesIn(fault_cases),
                         [](const testing::TestParamInfo<FaultCase>& info) {
                             return std::string(info.param.name);
                         });

// Power lost anywhere in a run with "-B": the boot block is never touched,
// and no unit that the run had not reached changes.
TEST(DirectUpdatePowerLoss, ARunWithMinusBNeverTouchesTheBootBlock) {
    kovrom_test::Scenario whole = update_of("SST39SF020", "default", {}, {"/-B"});
    const std::vector<uint8_t> before = *whole.flash;
    const std::vector<uint8_t> image = image_for(static_cast<uint32_t>(before.size()), 5);
    whole.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    const kovrom_test::ScenarioResult full = kovrom_test::run_scenario(whole);
    ASSERT_EQ(full.end, sim::RunEnd::exit);
    const uint64_t cycles = full.report["bus_cycles"];
    const uint32_t boot_block = static_cast<uint32_t>(before.size()) - 0x4000;

    for (uint64_t tenth = 1; tenth <= 9; tenth += 2) {
        SCOPED_TRACE("power lost at " + std::to_string(tenth) + "/10 of the run");
        kovrom_test::Scenario s = whole;
        s.faults = {"power-loss@" + std::to_string(cycles * tenth / 10)};
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
        EXPECT_EQ(r.end, sim::RunEnd::power_loss) << r.message;
        EXPECT_TRUE(
            std::equal(before.begin() + boot_block, before.end(), r.flash.begin() + boot_block));
        const nlohmann::json& units = r.report["units"];
        for (uint32_t u = 0; u < units.size(); ++u) {
            if (units[u]["erased"] != 0 || units[u]["programmed"] != 0) continue;
            const auto from = before.begin() + u * unit_size;
            EXPECT_TRUE(std::equal(from, from + unit_size, r.flash.begin() + u * unit_size))
                << "untouched unit " << units[u]["address"] << " changed";
        }
    }
}

}  // namespace
