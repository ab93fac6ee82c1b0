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
    const char* part = nullptr;            // nullptr: the board's own
    std::vector<std::string> words;        // after the program name
    std::vector<std::string> faults = {};  // as for --fault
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
    {.name = "DirectIdentificationPowerLoss",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .cut_in = "identification"},
    // Erase pass.
    {.name = "DirectEraseHang",
     .board = "default",
     .part = jedec,
     .words = update,
     .faults = {"erase-hang"},
     .message = erase_fail,
     .slow_bus = true},
    {.name = "DirectEraseHangHub",
     .board = "ich5",
     .part = hub,
     .words = update,
     .faults = {"erase-hang"},
     .message = erase_fail,
     .slow_bus = true},
    {.name = "DirectEraseNotBlank",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .faults = {"erase-not-blank"},
     .message = erase_fail,
     .kept_top = 0x4000},
    {.name = "DirectEraseNotBlank64K",
     .board = "via686",
     .part = "AM29F002T",
     .words = update,
     .faults = {"erase-not-blank"},
     .message = erase_fail},
    {.name = "DirectEraseHubStatus",
     .board = "ich5",
     .part = hub,
     .words = update,
     .faults = {"fwh-status@0x20"},
     .message = erase_fail},
    {.name = "DirectEraseLockedBlock",
     .board = "ich5",
     .part = hub,
     .words = update,
     .faults = {"locked-block@5"},
     .message = erase_fail},
    {.name = "DirectErasePowerLoss",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .cut_in = "erase",
     .kept_top = 0x4000},
    {.name = "DirectErasePowerLossKeepingNvram",
     .board = "default",
     .part = jedec,
     .words = update_bn,
     .cut_in = "erase",
     .kept_top = 0x8000},
    {.name = "DirectErasePowerLossHub",
     .board = "ich5",
     .part = hub,
     .words = update,
     .cut_in = "erase"},
    // Program pass.
    // An AMD-type part holds a byte that will not program at its limit.
    {.name = "DirectProgramStuckBit",
     .board = "via686",
     .part = "AM29F002T",
     .words = update_b,
     .faults = {"stuck-bit@0xFFFE1234"},
     .message = write_fail,
     .kept_top = 0x4000},
    {.name = "DirectProgramStuckBitSst28",
     .board = "ich5",
     .part = "SST28SF040A",
     .words = update,
     .faults = {"stuck-bit@0xFFFA0010"},
     .message = write_fail},
    {.name = "DirectProgramHubStatus",
     .board = "ich5",
     .part = hub,
     .words = update,
     .faults = {"fwh-status@0x10"},
     .message = write_fail,
     .contents = Contents::blank},
    {.name = "DirectProgramFileRead",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .faults = {"file-read@20"},
     .message = read_fail,
     .kept_top = 0x4000},
    {.name = "DirectProgramPowerLoss",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .cut_in = "program",
     .kept_top = 0x4000},
    {.name = "DirectProgramPowerLossPageWrite",
     .board = "ich5",
     .part = "W29C040",
     .words = update,
     .cut_in = "program"},
    // Verify: an SST-type part ends the program of a byte that did not take
    // in its time; 64 reads of 4 KiB program the part, the 67th is the
    // verify's third.
    {.name = "DirectVerifyStuckBit",
     .board = "default",
     .part = jedec,
     .words = update_b,
     .faults = {"stuck-bit@0xFFFE1234"},
     .message = not_programmed,
     .kept_top = 0x4000},
    {.name = "DirectVerifyFileRead",
     .board = "default",
     .part = jedec,
     .words = update,
     .faults = {"file-read@67"},
     .message = read_fail},
    {.name = "DirectVerifyPowerLoss",
     .board = "default",
     .part = jedec,
     .words = update_bn,
     .cut_in = "verify",
     .kept_top = 0x8000},
    // Save.
    {.name = "DirectSaveShortWrite",
     .board = "default",
     .part = jedec,
     .words = direct_save,
     .faults = {"short-write@3"},
     .message = cannot_create},
    // A save prints nothing after the chipset line: that phase holds it.
    {.name = "DirectSavePowerLoss",
     .board = "default",
     .part = jedec,
     .words = direct_save,
     .cut_in = "identification"},

    // Service path: discovery and the transfer window's probe.
    {.name = "ServiceProbeRefused",
     .board = area,
     .words = service_update,
     .faults = {"check-buffer@0x1000"},
     .message = no_buffer},
    {.name = "ServiceProbeRefusedAaaa",
     .board = reg,
     .words = service_update,
     .faults = {"check-buffer-aaaa@0x1000"},
     .message = no_buffer},
    // Without the part's sizes nothing is reserved: the run goes on whole.
    {.name = "ServiceInfoFails",
     .board = area,
     .words = service_update,
     .faults = {"service-info"},
     .message = complete},
    {.name = "ServiceDiscoveryPowerLoss",
     .board = area,
     .words = service_update_b,
     .cut_in = "start-up",
     .kept_top = 0x4000},
    // The image's block, and the flash's top read into it.
    {.name = "ServiceBlockAllocation",
     .board = area,
     .words = service_update,
     .faults = {"alloc"},
     .message = no_buffer},
    {.name = "ServiceSetUpPowerLoss",
     .board = reg,
     .words = service_update_b,
     .cut_in = "service set-up",
     .kept_top = 0x4000},
    // Attempts: one failure is retried; six end the run.
    {.name = "ServiceEraseOnce",
     .board = area,
     .words = service_update_b,
     .faults = {"service-status@1:3"},
     .message = complete,
     .kept_top = 0x4000},
    {.name = "ServiceEraseSixTimes",
     .board = area,
     .words = service_update,
     .faults = six("1"),
     .message = erase_fail},
    {.name = "ServiceErasePowerLoss",
     .board = area,
     .words = service_update_b,
     .cut_in = "erase",
     .kept_top = 0x4000},
    {.name = "ServiceProgramOnce",
     .board = reg,
     .words = service_update_bn,
     .faults = {"service-status@2:7"},
     .message = complete,
     .kept_top = 0x8000},
    {.name = "ServiceProgramSixTimes",
     .board = reg,
     .words = service_update,
     .faults = six("2"),
     .message = write_fail},
    {.name = "ServiceProgramFileRead",
     .board = area,
     .words = service_update_b,
     .faults = {"file-read@3"},
     .message = read_fail,
     .kept_top = 0x4000},
    {.name = "ServiceProgramPowerLoss",
     .board = reg,
     .words = service_update_bn,
     .cut_in = "program",
     .kept_top = 0x8000},
    // The top 64 KiB take 16 reads; the 20th is the verify's fourth.
    {.name = "ServiceVerifyStaleRead",
     .board = area,
     .words = service_update,
     .faults = {"service-stale-read@20"},
     .message = complete},
    // A verify read of the file that fails leaves the chunk unlike the flash.
    {.name = "ServiceVerifyFileRead",
     .board = area,
     .words = service_update,
     .faults = {"file-read@11"},
     .message = complete},
    {.name = "ServiceVerifyPowerLoss",
     .board = area,
     .words = service_update_b,
     .cut_in = "verify",
     .kept_top = 0x4000},
    // Save through the service: it comes before the part's name line.
    {.name = "ServiceSaveShortWrite",
     .board = area,
     .words = save,
     .faults = {"short-write@2"},
     .message = cannot_create},
    {.name = "ServiceSaveReadFails",
     .board = reg,
     .words = save,
     .faults = {"service-status@3:4"},
     .message = cannot_create},
    {.name = "ServiceSaveStaleRead",
     .board = reg,
     .words = save,
     .faults = {"service-stale-read@9"},
     .message = cannot_create},
    {.name = "ServiceSaveWhole", .board = area, .words = save, .message = saved},
    {.name = "ServiceSavePowerLoss", .board = area, .words = save, .cut_in = "start-up"},
    // MAC code update: it rewrites the unit that holds the record through
    // the service, then reads it back.
    {.name = "MacUpdateAllocation",
     .board = area,
     .words = mac_update,
     .faults = {"alloc"},
     .message = "Allocate BIOS function memory failed...!",
     .contents = Contents::with_mac},
    {.name = "MacUpdateErase",
     .board = area,
     .words = mac_update,
     .faults = {"service-status@1:1"},
     .message = erase_fail,
     .contents = Contents::with_mac},
    {.name = "MacUpdateWrite",
     .board = reg,
     .words = mac_update,
     .faults = {"service-status@2:1"},
     .message = write_fail,
     .contents = Contents::with_mac},
    // The new code's first byte, 00h, at F000:F604.
    {.name = "MacUpdateStuckBit",
     .board = area,
     .words = mac_update,
     .faults = {"service-stuck-bit@0xFFFFF604"},
     .message = not_programmed,
     .contents = Contents::with_mac},
    // The 17th read, after the 16 of the top 64 KiB, is the read-back.
    {.name = "MacUpdateReadBack",
     .board = reg,
     .words = mac_update,
     .faults = {"service-status@3:17"},
     .message = not_programmed,
     .contents = Contents::with_mac},
    // The update follows the part's name line.
    {.name = "MacUpdatePowerLoss",
     .board = area,
     .words = mac_update,
     .cut_in = "service set-up",
     .contents = Contents::with_mac},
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
