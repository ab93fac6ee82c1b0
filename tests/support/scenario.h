// Whole runs of the utility on a simulated PC, in-process: a fresh machine
// and a fresh drive folder for every run, the same set-up and report as
// kovsim. A run is made by the host build of the utility, by the shipped
// KOVROM.COM on the emulated 386, or by both, whose results are compared.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "sim/board.h"
#include "sim/core/run_end.h"
#include "sim/dos/file_faults.h"
#include "sim/dos/key_queue.h"
#include "sim/dos/memory_arena.h"
#include "sim/pc.h"

namespace kovrom_test {

// Which build of the utility runs a scenario.
enum class Build {
    host,  // the core compiled for this machine, bound to the simulator
    com,   // the KOVROM.COM the build makes, on the emulated 386
    both,  // each on a fresh machine and drive; every difference fails the test
};

struct Scenario {
    Build build = Build::host;
    // A board by name or profile path; `board_profile`, when set, is used as
    // it stands instead (a test can change a field of a loaded board).
    std::string board = "default";
    std::optional<sim::Board> board_profile;
    // The command line after the program name, as words; or the raw tail as it
    // stands in the PSP (leading blank included), which wins when set.
    std::vector<std::string> words;
    std::optional<std::string> raw_tail;
    std::string keys;                         // in the keyboard buffer from the start
    std::vector<sim::TypedKey> pressed_keys;  // pressed during the run
    bool break_on = false;                    // DOS's BREAK=ON
    // Files placed on the DOS drive before the run: host name -> bytes. Give
    // the names in upper case, as DOS shows them ("BIOS.ROM", "SUB/X.BIN").
    std::map<std::string, std::string> files;
    std::optional<std::vector<uint8_t>> flash;  // power-on contents; the board's when unset
    bool trace = false;
    sim::FileFaults file_faults;
    sim::MemoryFaults memory_faults;
    std::vector<std::string> faults;  // by name, as kovsim's --fault takes them
    bool keep_drive = false;          // leave the drive folder on disk after the run
    // Both are called once per run: twice for Build::both.
    std::function<void(sim::Pc&)> prepare;  // after power-on, before the program starts
    std::function<void(sim::Pc&)> inspect;  // after the run
};

struct ScenarioResult {
    sim::RunEnd end = sim::RunEnd::exit;
    std::string message;  // the simulator's message for a stop
    uint8_t return_code = 0;
    std::string console;                       // exact bytes written through DOS
    std::vector<std::string> screen;           // 25 lines, UTF-8, trailing blanks trimmed
    nlohmann::json report;                     // as kovsim --report writes it
    std::vector<std::string> trace;            // one line per bus cycle, when traced
    std::map<std::string, std::string> files;  // the drive after the run: name -> bytes
    std::vector<uint8_t> flash;                // the flash contents after the run
    std::filesystem::path drive;               // only when kept

    // The screen as one text, a line feed after each line (for messages).
    std::string screen_text() const;
};

// Throws (sim::SessionError, sim::BoardError, std::invalid_argument) for a
// set-up the simulator refuses, so a broken test fails loudly; throws
// std::runtime_error when KOVROM.COM is asked for and cannot run here. For
// Build::both, a difference between the builds is a test failure and the
// host build's result is returned.
ScenarioResult run_scenario(const Scenario& scenario);

// Why KOVROM.COM cannot run in this build of the tests (no DOS build, no
// emulator, no file), or empty when it can.
std::string com_build_unavailable();

// The scenario on both builds (whatever its `build` says), each result, and
// whether they agree: console, screen, flash, CMOS and the rest of the
// report but its build-dependent keys, the drive and the bus trace.
struct BuildComparison {
    ScenarioResult host;
    ScenarioResult com;
    ::testing::AssertionResult agree = ::testing::AssertionSuccess();
};
BuildComparison run_on_both_builds(const Scenario& scenario);

}  // namespace kovrom_test
