// The direct path from flat addressing to the part's name line: the size
// check, "Unknow Flash", the refusal of a part no family takes, the memory
// manager's refusal, the firmware-hub unlock and the flash base that the
// firmware's size code names.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/devices/flash/flash_model_part.h"
#include "support/scenario.h"

namespace {

using kovrom_test::Scenario;
using kovrom_test::ScenarioResult;

const std::string vendor_label = "\n\rFlash Part Vendor : ";
const std::string not_supported = "\n\r   - ERROR -    Flash Part not supported.....";
const std::string size_not_match = "\n\r\n\r   - ERROR -    File size not mach!\n\r";
const std::string erase_fail = "\n\rErase flash part fail!\n\r";
const std::string due_to_emm386 = "\n\r   - ERROR -    Due to EMM386.....";

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}
bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

Scenario on_part(const std::string& model, const std::string& board = "ich5") {
    Scenario s;
    s.board_profile = sim::load_board(board);
    sim::set_board_part(*s.board_profile, model);
    return s;
}

// The O option with a ROM file of `file_kib`.
ScenarioResult direct_update_run(Scenario s, unsigned file_kib) {
    s.words = {"BIOS.ROM", "/O"};
    s.files["BIOS.ROM"] = std::string(file_kib * 1024, '\x5A');
    return kovrom_test::run_scenario(s);
}

struct NameCase {
    const char* model;
    unsigned file_kib;
    std::string name;  // "" when the run ends before the name line
    bool refused;
    bool size_mismatch;
    bool id_mode_left = false;
};

// Failures name the row, not its bytes.
void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.model << " " << c.file_kib;
}

const NameCase name_cases[] = {
    {"SST39SF020", 256, "SST 39SF020      ", false, false},
    {"W39V040FA", 512, "WINBOND W39V040F ", false, false},
    // Accepted, with no name row: shown as unknown and not refused.
    {"SST49LF040B", 512, "Unknow Flash     ", false, false},
    {"MBM29F400TC", 512, "Unknow Flash     ", false, false},
    {"M50LPW040", 512, "Unknow Flash     ", false, false},
    // No family takes these IDs.
    {"EN29F040A", 512, "Unknow Flash     ", true, false},
    {"W29C020", 256, "Unknow Flash     ", true, false},
    // A404h is accepted, but only by a family whose unlocks this AAA/555
    // part ignores.
    {"MBM29F040C", 512, "Unknow Flash     ", true, false},
    // The later families' JEDEC autoselect ends in 90h, the hub's read
    // identifier command, and the JEDEC reset's F0h means nothing to a
    // hub: an unaccepted hub is left answering its codes.
    {"82802AC", 1024, "Unknow Flash     ", true, false, true},
    // The size check comes before the name; an unknown part has no size.
    {"SST49LF004A", 256, "", false, true},
    {"SST39SF020", 512, "", false, true},
    {"EN29F040A", 256, "Unknow Flash     ", true, false},
};

// One run per row, side by side: a part that passes both checks is updated
// whole, which takes a while on a sanitised build.
class DirectPathProbeName : public testing::TestWithParam<NameCase> {};

TEST_P(DirectPathProbeName, NameLineRefusalAndSizeCheckFollowTheIdentifiedPart) {
    const NameCase& c = GetParam();
    const ScenarioResult r = direct_update_run(on_part(c.model), c.file_kib);
    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    if (c.size_mismatch) {
        EXPECT_TRUE(ends_with(r.console, size_not_match)) << r.console;
        EXPECT_FALSE(contains(r.console, vendor_label));
    } else {
        EXPECT_TRUE(contains(r.console, vendor_label + c.name)) << r.console;
        EXPECT_EQ(ends_with(r.console, vendor_label + c.name + not_supported), c.refused)
            << r.console;
        EXPECT_FALSE(contains(r.console, "File size not mach!"));
    }
    EXPECT_EQ(kovrom::run.rom_size_code == 0xFF, c.refused);
    // A part that passes both checks is updated; the others are untouched.
    if (c.refused || c.size_mismatch) {
        EXPECT_EQ(r.report["erase_operations"], 0);
        EXPECT_EQ(r.report["program_operations"], 0);
    }
    EXPECT_EQ(r.report["flash_id_mode_left"], c.id_mode_left);
}

INSTANTIATE_TEST_SUITE_P(EachPart, DirectPathProbeName, testing::ValuesIn(name_cases),
                         [](const testing::TestParamInfo<NameCase>& info) {
                             std::string name = info.param.model;
                             for (char& ch : name)
                                 if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return name + "_" + std::to_string(info.param.file_kib);
                         });

// Under a memory manager the protected-mode switch is not tried: nothing of
// the processor state changes and no flash cycle is made.
TEST(DirectPathProbe, MemoryManagerRefusesFlatModeWithNothingChanged) {
    for (const char* option : {"/O", "/I"}) {
        SCOPED_TRACE(option);
        Scenario s = on_part("SST39SF020");
        s.board_profile->memory_manager = true;
        s.words = {"BIOS.ROM", option};
        s.files["BIOS.ROM"] = std::string(256 * 1024, '\0');
        s.trace = true;
        const ScenarioResult r = kovrom_test::run_scenario(s);
        EXPECT_TRUE(ends_with(r.console, due_to_emm386)) << r.console;
        EXPECT_EQ(r.report["a20"], s.board_profile->a20_open);
        EXPECT_EQ(r.report["interrupts_enabled"], true);
        EXPECT_EQ(r.report["nmi_masked"], false);
        EXPECT_EQ(r.report["flat_limits"], false);
        for (const std::string& line : r.trace) {
            EXPECT_FALSE(contains(line, "W 0070")) << line;
            EXPECT_FALSE(contains(line, "W 0064")) << line;
            EXPECT_FALSE(contains(line, "mem R FF")) << line;
        }
    }
}

// The firmware left every block write-locked (the power-up value); the probe
// clears them all, at FFB80002h, or at FF780002h for the part with ID 3C20h
// (on a bridge that decodes that window).
TEST(DirectPathProbe, FirmwareHubBlocksAreUnlockedByTheProbe) {
    const std::pair<const char*, const char*> parts[] = {
        {"82802AB", "ich5"}, {"M50FW040", "ich5"}, {"ST-FWH-3C", "nvidia_mcp"}};
    for (const auto& [model, board] : parts) {
        SCOPED_TRACE(model);
        std::vector<uint8_t> locks;
        Scenario s = on_part(model, board);
        s.inspect = [&locks](sim::Pc& pc) {
            for (unsigned k = 0; k < 8; ++k)
                locks.push_back(pc.flash_model_part()->lock_register(k));
        };
        // A file of another size ends the run at the size check, right after
        // the probe, which only an identified part reaches.
        const ScenarioResult r = direct_update_run(s, 256);
        EXPECT_TRUE(ends_with(r.console, size_not_match)) << r.console;
        EXPECT_EQ(locks, std::vector<uint8_t>(8, 0x00));
    }
}

// A block that the firmware locked down keeps its lock until the next reset:
// its register never reads back 00h. The registers above it are cleared all
// the same; an update that would write the block (here every block is
// written) stops after the name line and before any erase.
TEST(DirectPathProbe, ALockedDownFirmwareHubBlockEndsTheRunBeforeAnyErase) {
    std::vector<uint8_t> locks;
    Scenario s = on_part("82802AB");
    s.board_profile->flash.locks[3] = 0x03;  // write lock and lock-down
    s.inspect = [&locks](sim::Pc& pc) {
        for (unsigned k = 0; k < 8; ++k) locks.push_back(pc.flash_model_part()->lock_register(k));
    };
    const ScenarioResult r = direct_update_run(s, 512);
    ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
    EXPECT_TRUE(ends_with(r.console, vendor_label + "INTEL N82802AB   " + erase_fail)) << r.console;
    EXPECT_EQ(r.report["erase_operations"], 0);
    EXPECT_EQ(locks, (std::vector<uint8_t>{0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00}));
}

// ID reads go to the base for the firmware's size code, whatever the part's
// size: the part decodes only its own address lines, so it answers there.
// A code with no base reads nothing and identifies nothing.
TEST(DirectPathProbe, IdReadsUseTheBaseOfTheFirmwareSizeCode) {
    const struct {
        const char* model;
        char code;
        const char* first_cycle;  // "" for none
        char size_code_after;
    } cases[] = {
        {"SST49LF004A", '2', "mem W FFFC0555  AA", '3'},
        {"SST39SF020", '3', "mem W FFF80555  AA", '2'},
        {"SST39SF020", '9', "", char(0xFF)},
        {"SST39SF020", '/', "", char(0xFF)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.code);
        Scenario s = on_part(c.model);
        s.board_profile->firmware_overrides[0xF479] = static_cast<uint8_t>(c.code);
        s.words = {"/I"};
        s.trace = true;
        const ScenarioResult r = kovrom_test::run_scenario(s);
        std::string first;
        for (const std::string& line : r.trace) {
            if (const auto at = line.find("mem W FF"); at != std::string::npos) {
                first = line.substr(at);
                break;
            }
        }
        EXPECT_EQ(first, c.first_cycle);
        EXPECT_EQ(kovrom::run.rom_size_code, static_cast<uint8_t>(c.size_code_after));
        if (*c.first_cycle == '\0') {
            EXPECT_EQ(r.console, "\n\rChipset Vendor : Intel ICH5             ") << "no trace line";
        }
    }
}

}  // namespace

namespace {

// A keyboard controller that never takes the A20 command would leave every
// address above 1 MiB aliased: the run ends before the probe, with no
// descriptor loaded and no flash cycle.
TEST(DirectPathProbe, AKeyboardControllerThatNeverAnswersEndsBeforeTheProbe) {
    for (const char* option : {"/O", "/S"}) {
        SCOPED_TRACE(option);
        Scenario s = on_part("SST39SF020");
        s.board_profile->kbc_busy_ns = 4'000'000'000;  // seconds per byte
        s.words = {"BIOS.ROM", option};
        s.files["BIOS.ROM"] = std::string(256 * 1024, '\0');
        s.trace = true;
        const ScenarioResult r = kovrom_test::run_scenario(s);
        ASSERT_EQ(r.end, sim::RunEnd::exit) << r.message;
        EXPECT_TRUE(ends_with(r.console, "\n\r   - ERROR -    Chipset Initialize failed....."))
            << r.console;
        EXPECT_EQ(r.report["flat_limits"], false);
        for (const std::string& line : r.trace) EXPECT_FALSE(contains(line, "mem R FF")) << line;
    }
}

}  // namespace

namespace {

// The flash cycles of a run, "W address value" or "R address value", from
// the first one at or above `from` on, `count` of them.
std::vector<std::string> flash_cycles(const std::vector<std::string>& trace,
                                      const std::string& first, size_t count) {
    std::vector<std::string> cycles;
    bool started = false;
    for (const std::string& line : trace) {
        const auto at = line.find("mem ");
        if (at == std::string::npos || line.compare(at + 6, 2, "FF") != 0) continue;
        const std::string cycle = line.substr(at + 4);
        if (!started && cycle != first) continue;
        started = true;
        cycles.push_back(cycle);
        if (cycles.size() == count) break;
    }
    return cycles;
}

// Each ID read and set-up step makes exactly its cycles, in order.
TEST(DirectPathProbe, IdReadsAndSetUpStepsMakeTheirCyclesInOrder) {
    const struct {
        const char* what;
        const char* model;
        std::vector<std::string> cycles;  // from the first of them on
    } cases[] = {
        {"JEDEC read: reset, autoselect, the three ways, reset",
         "M29F002T",
         {"W FFFC0555  AA", "W FFFC0AAA  55", "W FFFC0555  F0", "W FFFC0555  AA", "W FFFC0AAA  55",
          "W FFFC0555  90", "R FFFC0101  B0", "R FFFC0100  20", "R FFFC0000  20", "R FFFC0002  00",
          "R FFFC0000  20", "R FFFC0001  B0", "W FFFC0555  AA", "W FFFC0AAA  55",
          "W FFFC0555  F0"}},
        {"firmware-hub read between read-array commands, then the unlock",
         "82802AB",
         {"W FFF80000  FF", "W FFF80000  90", "R FFF80000  89", "R FFF80001  AD", "W FFF80000  FF",
          "W FFB80002  00", "R FFB80002  00", "W FFB90002  00", "R FFB90002  00", "W FFBA0002  00",
          "R FFBA0002  00", "W FFBB0002  00", "R FFBB0002  00", "W FFBC0002  00", "R FFBC0002  00",
          "W FFBD0002  00", "R FFBD0002  00", "W FFBE0002  00", "R FFBE0002  00", "W FFBF0002  00",
          "R FFBF0002  00"}},
        {"256 KiB block registers, one per 16 KiB block, written without reading back",
         "SST49LF002A",
         {"W FFBC0002  00", "W FFBC4002  00", "W FFBC8002  00", "W FFBCC002  00", "W FFBD0002  00",
          "W FFBD4002  00", "W FFBD8002  00", "W FFBDC002  00", "W FFBE0002  00", "W FFBE4002  00",
          "W FFBE8002  00", "W FFBEC002  00", "W FFBF0002  00", "W FFBF4002  00", "W FFBF8002  00",
          "W FFBFC002  00"}},
        {"512 KiB block registers",
         "SST49LF004A",
         {"W FFB80002  00", "W FFB90002  00", "W FFBA0002  00", "W FFBB0002  00", "W FFBC0002  00",
          "W FFBD0002  00", "W FFBE0002  00", "W FFBF0002  00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Scenario s = on_part(c.model);
        s.words = {"/I"};
        s.trace = true;
        const ScenarioResult r = kovrom_test::run_scenario(s);
        EXPECT_EQ(flash_cycles(r.trace, c.cycles.front(), c.cycles.size()), c.cycles);
        // Nothing at all after the last of them: the probe has stopped.
        const std::vector<std::string> rest = flash_cycles(r.trace, c.cycles.front(), 1000);
        EXPECT_EQ(rest.size(), c.cycles.size());
    }
}

}  // namespace
