// Every fault the simulated machine can show, at every step of a run where it
// can strike, on the direct path and through the firmware's flash service.
// Whatever the cell, the run ends with its step's message (or with the power
// gone) before its watchdog, every byte that no erase or program reached is
// as it was (the areas kept by "-B" and "-N" above all), the image file on
// the drive is as it was unless the run saves into it, and no DOS handle is
// left open.
//
// Cells that cannot exist are not in the table:
// - the part's own faults (erase-hang, erase-not-blank, stuck-bit) on the
//   service path: the part sits behind the firmware, which reports what the
//   part did as a call's status (service-status stands for them there);
// - fwh-status and locked-block on a JEDEC part: the simulator refuses them;
// - service faults on direct boards: there is no service to fail;
// - a stuck bit in the erase pass: a bit stuck at 1 shows only when programmed;
// - alloc on the direct path, which allocates no block;
// - file-read in a save, which reads no file; short-write outside a save,
//   the only run that writes a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "kovcut/run_phases.h"
#include "kovcut/scratch_drive.h"
#include "sim/board.h"
#include "support/scenario.h"

namespace {

constexpr uint32_t unit = 0x1000;

enum class Contents { board, blank, with_mac };

struct Cell {
    const char* name;
    const char* board;
    const char* part;                 // nullptr: the board's own
    std::vector<std::string> words;   // after the program name
    std::vector<std::string> faults;  // as for --fault
    // Power lost halfway through this phase of the same run without faults
    // (kovcut's phases); nullptr: no power loss.
    const char* cut_in = nullptr;
    // The report's end_message; nullptr with a power loss.
    const char* message = nullptr;
    // The top bytes of the part that the options keep (the boot block for
    // "-B", with the NVRAM area below it for "-B -N").
    uint32_t kept_top = 0;
    Contents contents = Contents::board;
    bool slow_bus = false;  // a wait that lasts its whole bound, on slower cycles
};

const char* const erase_fail = "Erase flash part fail!";
const char* const write_fail = "Write flash part fail!";
const char* const read_fail = "Read File Fail!";
const char* const not_programmed = "Flash ROM cannot be correctly programmed....";
const char* const cannot_create = "Can't creat file !";
const char* const no_buffer = "Can't allocate a buffer at sequence physical memory!";
const char* const complete = "Flash Complete .....";
const char* const saved = "\u25BA BIOS ROM data saving successful.";

const std::vector<std::string> update = {"BIOS.ROM", "/O"};
const std::vector<std::string> update_b = {"BIOS.ROM", "/O", "/-B"};
const std::vector<std::string> update_bn = {"BIOS.ROM", "/O", "/-B", "/-N"};
const std::vector<std::string> service_update = {"BIOS.ROM"};
const std::vector<std::string> service_update_b = {"BIOS.ROM", "/-B"};
const std::vector<std::string> service_update_bn = {"BIOS.ROM", "/-B", "/-N"};
const std::vector<std::string> save = {"BIOS.ROM", "/S"};
const std::vector<std::string> direct_save = {"BIOS.ROM", "/O", "/S"};
const std::vector<std::string> mac_update = {"/M001122334455"};

std::vector<std::string> six(const std::string& function) {
    std::vector<std::string> kinds;
    for (int call = 1; call <= 6; ++call)
        kinds.push_back("service-status@" + function + ":" + std::to_string(call));
    return kinds;
}

const char* const jedec = "SST39SF020";  // 256 KiB, 4 KiB sectors
const char* const hub = "82802AB";       // 512 KiB firmware hub
const char* const area = "via686_service_area_256k";
const char* const reg = "via686_service_register_256k";

const Cell cells[] = {
    // Direct path: identification.
    {"DirectIdentificationPowerLoss", "default", jedec, update_b, {}, "identification"},
    // Erase pass.
    {"DirectEraseHang",
     "default",
     jedec,
     update,
     {"erase-hang"},
     nullptr,
     erase_fail,
     0,
     Contents::board,
     true},
    {"DirectEraseHangHub",
     "ich5",
     hub,
     update,
     {"erase-hang"},
     nullptr,
     erase_fail,
     0,
     Contents::board,
     true},
    {"DirectEraseNotBlank",
     "default",
     jedec,
     update_b,
     {"erase-not-blank"},
     nullptr,
     erase_fail,
     0x4000},
    {"DirectEraseNotBlank64K",
     "via686",
     "AM29F002T",
     update,
     {"erase-not-blank"},
     nullptr,
     erase_fail},
    {"DirectEraseHubStatus", "ich5", hub, update, {"fwh-status@0x20"}, nullptr, erase_fail},
    {"DirectEraseLockedBlock", "ich5", hub, update, {"locked-block@5"}, nullptr, erase_fail},
    {"DirectErasePowerLoss", "default", jedec, update_b, {}, "erase", nullptr, 0x4000},
    {"DirectErasePowerLossKeepingNvram", "default", jedec, update_bn, {}, "erase", nullptr, 0x8000},
    {"DirectErasePowerLossHub", "ich5", hub, update, {}, "erase"},
    // Program pass.
    // An AMD-type part holds a byte that will not program at its limit.
    {"DirectProgramStuckBit",
     "via686",
     "AM29F002T",
     update_b,
     {"stuck-bit@0xFFFE1234"},
     nullptr,
     write_fail,
     0x4000},
    {"DirectProgramStuckBitSst28",
     "ich5",
     "SST28SF040A",
     update,
     {"stuck-bit@0xFFFA0010"},
     nullptr,
     write_fail},
    {"DirectProgramHubStatus",
     "ich5",
     hub,
     update,
     {"fwh-status@0x10"},
     nullptr,
     write_fail,
     0,
     Contents::blank},
    {"DirectProgramFileRead",
     "default",
     jedec,
     update_b,
     {"file-read@20"},
     nullptr,
     read_fail,
     0x4000},
    {"DirectProgramPowerLoss", "default", jedec, update_b, {}, "program", nullptr, 0x4000},
    {"DirectProgramPowerLossPageWrite", "ich5", "W29C040", update, {}, "program"},
    // Verify: an SST-type part ends the program of a byte that did not take
    // in its time; 64 reads of 4 KiB program the part, the 67th is the
    // verify's third.
    {"DirectVerifyStuckBit",
     "default",
     jedec,
     update_b,
     {"stuck-bit@0xFFFE1234"},
     nullptr,
     not_programmed,
     0x4000},
    {"DirectVerifyFileRead", "default", jedec, update, {"file-read@67"}, nullptr, read_fail},
    {"DirectVerifyPowerLoss", "default", jedec, update_bn, {}, "verify", nullptr, 0x8000},
    // Save.
    {"DirectSaveShortWrite",
     "default",
     jedec,
     direct_save,
     {"short-write@3"},
     nullptr,
     cannot_create},
    // A save prints nothing after the chipset line: that phase holds it.
    {"DirectSavePowerLoss", "default", jedec, direct_save, {}, "identification"},

    // Service path: discovery and the transfer window's probe.
    {"ServiceProbeRefused",
     area,
     nullptr,
     service_update,
     {"check-buffer@0x1000"},
     nullptr,
     no_buffer},
    {"ServiceProbeRefusedAaaa",
     reg,
     nullptr,
     service_update,
     {"check-buffer-aaaa@0x1000"},
     nullptr,
     no_buffer},
    // Without the part's sizes nothing is reserved: the run goes on whole.
    {"ServiceInfoFails", area, nullptr, service_update, {"service-info"}, nullptr, complete},
    {"ServiceDiscoveryPowerLoss", area, nullptr, service_update_b, {}, "start-up", nullptr, 0x4000},
    // The image's block, and the flash's top read into it.
    {"ServiceBlockAllocation", area, nullptr, service_update, {"alloc"}, nullptr, no_buffer},
    {"ServiceSetUpPowerLoss",
     reg,
     nullptr,
     service_update_b,
     {},
     "service set-up",
     nullptr,
     0x4000},
    // Attempts: one failure is retried; six end the run.
    {"ServiceEraseOnce",
     area,
     nullptr,
     service_update_b,
     {"service-status@1:3"},
     nullptr,
     complete,
     0x4000},
    {"ServiceEraseSixTimes", area, nullptr, service_update, six("1"), nullptr, erase_fail},
    {"ServiceErasePowerLoss", area, nullptr, service_update_b, {}, "erase", nullptr, 0x4000},
    {"ServiceProgramOnce",
     reg,
     nullptr,
     service_update_bn,
     {"service-status@2:7"},
     nullptr,
     complete,
     0x8000},
    {"ServiceProgramSixTimes", reg, nullptr, service_update, six("2"), nullptr, write_fail},
    {"ServiceProgramFileRead",
     area,
     nullptr,
     service_update_b,
     {"file-read@3"},
     nullptr,
     read_fail,
     0x4000},
    {"ServiceProgramPowerLoss", reg, nullptr, service_update_bn, {}, "program", nullptr, 0x8000},
    // The top 64 KiB take 16 reads; the 20th is the verify's fourth.
    {"ServiceVerifyStaleRead",
     area,
     nullptr,
     service_update,
     {"service-stale-read@20"},
     nullptr,
     complete},
    // A verify read of the file that fails leaves the chunk unlike the flash.
    {"ServiceVerifyFileRead", area, nullptr, service_update, {"file-read@11"}, nullptr, complete},
    {"ServiceVerifyPowerLoss", area, nullptr, service_update_b, {}, "verify", nullptr, 0x4000},
    // Save through the service: it comes before the part's name line.
    {"ServiceSaveShortWrite", area, nullptr, save, {"short-write@2"}, nullptr, cannot_create},
    {"ServiceSaveReadFails", reg, nullptr, save, {"service-status@3:4"}, nullptr, cannot_create},
    {"ServiceSaveStaleRead", reg, nullptr, save, {"service-stale-read@9"}, nullptr, cannot_create},
    {"ServiceSaveWhole", area, nullptr, save, {}, nullptr, saved},
    {"ServiceSavePowerLoss", area, nullptr, save, {}, "start-up"},
    // MAC code update: it rewrites the top boot block through the service.
    {"MacUpdateAllocation",
     area,
     nullptr,
     mac_update,
     {"alloc"},
     nullptr,
     "Allocate BIOS function memory failed...!",
     0,
     Contents::with_mac},
    {"MacUpdateErase",
     area,
     nullptr,
     mac_update,
     {"service-status@1:2"},
     nullptr,
     erase_fail,
     0,
     Contents::with_mac},
    {"MacUpdateWrite",
     reg,
     nullptr,
     mac_update,
     {"service-status@2:3"},
     nullptr,
     write_fail,
     0,
     Contents::with_mac},
    // The update follows the part's name line.
    {"MacUpdatePowerLoss",
     area,
     nullptr,
     mac_update,
     {},
     "service set-up",
     nullptr,
     0,
     Contents::with_mac},
};

void PrintTo(const Cell& c, std::ostream* out) {
    *out << c.name;
}

std::vector<uint8_t> image_for(uint32_t size) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = 0x2545F491u;
    for (uint8_t& b : bytes) {
        x = x * 1103515245u + 12345;
        b = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// The board's record: "$MA", its length and six code bytes at F000:F600.
void place_mac_record(std::vector<uint8_t>& flash) {
    const uint8_t record[] = {'$', 'M', 'A', 10, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    std::copy(std::begin(record), std::end(record), flash.end() - 0x10000 + 0xF600);
}

struct CellSetup {
    sim::Board board;
    std::vector<uint8_t> flash;
    std::vector<uint8_t> image;
};

CellSetup setup_of(const Cell& c) {
    CellSetup s{sim::load_board(c.board), {}, {}};
    if (c.part) sim::set_board_part(s.board, c.part);
    if (c.slow_bus) {
        s.board.timings.io_ns *= 3;
        s.board.timings.rom_isa_ns *= 3;
        s.board.timings.rom_lpc_ns *= 3;
    }
    s.flash = s.board.flash_image;
    if (c.contents == Contents::blank) {
        // The running firmware is a copy in shadow memory: its size code stays.
        s.board.firmware_overrides[0xF479] = s.flash[s.flash.size() - 0x10000 + 0xF479];
        std::fill(s.flash.begin(), s.flash.end(), 0xFF);
    }
    if (c.contents == Contents::with_mac) place_mac_record(s.flash);
    s.image = image_for(s.board.flash_size);
    // A stuck bit shows only where the image wants it 0.
    for (const std::string& fault : c.faults)
        if (fault.rfind("stuck-bit@", 0) == 0)
            s.image[std::stoull(fault.substr(10), nullptr, 16) -
                    (0x1'0000'0000ull - s.image.size())] &= 0xFE;
    return s;
}

// The cycle halfway through `phase` of the same run without faults.
uint64_t halfway_through(const CellSetup& s, const Cell& c) {
    kovcut::ScratchDrive drive("BIOS.ROM", s.image);
    sim::SessionSetup run;
    run.board = s.board;
    run.flash = s.flash;
    run.drive = drive.path();
    run.tail = sim::CommandTail::from_words(c.words);
    const kovcut::TimedRun timed = kovcut::run_with_phases(run);
    for (const kovcut::Phase& phase : timed.phases)
        if (phase.name == c.cut_in) return (phase.first_cycle + phase.end_cycle) / 2;
    ADD_FAILURE() << "the run without faults has no phase '" << c.cut_in << "'";
    return 0;
}

// The flash units (offsets in the part) that an erase or a program reached:
// the part's counts on the direct path, the service's calls on the other.
std::vector<bool> reached_units(const kovrom_test::ScenarioResult& r, uint32_t size) {
    std::vector<bool> reached(size / unit);
    const nlohmann::json& units = r.report["units"];
    for (size_t u = 0; u < units.size() && u < reached.size(); ++u)
        reached[u] = units[u]["erased"] != 0 || units[u]["programmed"] != 0;
    for (const nlohmann::json& call : r.report["service_calls"]) {
        const unsigned function = call["function"];
        if (function != 1 && function != 2) continue;
        const uint32_t from = size - call["edi"].get<uint32_t>();
        for (uint32_t o = from; o < from + call["ecx"].get<uint32_t>() && o < size; o += unit)
            reached[o / unit] = true;
    }
    return reached;
}

class FaultMatrix : public testing::TestWithParam<Cell> {};

TEST_P(FaultMatrix, EndsWithItsStepsMessageAndLeavesWhatItDidNotReach) {
    const Cell& c = GetParam();
    const CellSetup s = setup_of(c);
    kovrom_test::Scenario scenario;
    scenario.board_profile = s.board;
    scenario.flash = s.flash;
    scenario.words = c.words;
    scenario.faults = c.faults;
    const std::string file(s.image.begin(), s.image.end());
    scenario.files["BIOS.ROM"] = file;
    if (c.cut_in) {
        const uint64_t cycle = halfway_through(s, c);
        ASSERT_NE(cycle, 0u);
        scenario.faults.push_back("power-loss@" + std::to_string(cycle));
    }
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(scenario);

    if (c.cut_in) {
        // A machine without power leaves its handles to the next boot.
        ASSERT_EQ(r.end, sim::RunEnd::power_loss) << r.message;
    } else {
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_EQ(r.report["end_message"], c.message) << r.report["end_message"];
        EXPECT_EQ(r.report["files_open_at_end"], 0);
    }

    const uint32_t size = s.board.flash_size;
    const std::vector<bool> reached = reached_units(r, size);
    for (uint32_t u = 0; u < size / unit; ++u) {
        const bool kept = u * unit >= size - c.kept_top;
        if (kept) {
            EXPECT_FALSE(reached[u]) << "a kept unit at " << std::hex << u * unit << " was reached";
        }
        if (reached[u]) continue;
        EXPECT_TRUE(std::equal(s.flash.begin() + u * unit, s.flash.begin() + (u + 1) * unit,
                               r.flash.begin() + u * unit))
            << "unit at " << std::hex << u * unit << " changed without an erase or program";
    }
    if (c.message == complete) {
        // Only the kept top stays as it was; everything else is the image.
        EXPECT_TRUE(std::equal(s.image.begin(), s.image.end() - c.kept_top, r.flash.begin()));
    }

    const bool saves = std::find(c.words.begin(), c.words.end(), "/S") != c.words.end();
    if (!saves) {
        ASSERT_EQ(r.files.count("BIOS.ROM"), 1u);
        EXPECT_TRUE(r.files.at("BIOS.ROM") == file) << "the image file changed";
    } else if (c.message == saved) {
        EXPECT_TRUE(r.files.at("BIOS.ROM") == std::string(s.flash.begin(), s.flash.end()));
    }
}

INSTANTIATE_TEST_SUITE_P(Cells, FaultMatrix, testing::ValuesIn(cells),
                         [](const testing::TestParamInfo<Cell>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
