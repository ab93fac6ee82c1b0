// One simulated run from start to end, shared by kovsim and the test
// harness: a board and the DOS set-up become a powered-on Pc, a runner drives
// the program on it, and the end state is gathered into a result and a JSON
// report. The runner is handed in, so the simulator itself never depends on
// the program it runs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "sim/board.h"
#include "sim/core/run_end.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"

namespace sim {

// A set-up the simulator refuses before anything runs (a flash image of the
// wrong size, a drive folder that does not exist, ...).
class SessionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SessionSetup {
    Board board = default_board();
    // Flash contents at power-on in place of the board's own; their size must
    // be the board's flash size.
    std::optional<std::vector<uint8_t>> flash;
    std::filesystem::path drive = ".";  // the host folder that is the DOS drive
    CommandTail tail;
    std::string keys;                    // in the keyboard buffer from the start
    std::vector<TypedKey> pressed_keys;  // pressed during the run
    bool break_on = false;               // DOS's BREAK=ON
    FileFaults file_faults;
    // A part model in place of the board's own (the flash size follows it).
    std::optional<std::string> part;
    // Faults by name (sim/faults.h), on top of the board's.
    std::vector<std::string> faults;
    MemoryFaults memory_faults;
    std::ostream* trace = nullptr;      // one line per bus cycle when set
    DosConsole::Teletype console_echo;  // sees every console byte as it is written
    std::function<void(Pc&)> prepare;   // after power-on, before the program starts
    std::function<void(Pc&)> inspect;   // after the run, before the result is taken
};

struct SessionResult {
    RunOutcome outcome;
    MachineState machine;
    std::string console;              // the exact bytes written through DOS
    std::vector<std::string> screen;  // the final 25 lines, UTF-8, trailing blanks trimmed
    std::vector<uint8_t> flash;       // the flash contents at the end
    nlohmann::json report;
};

using ProgramRunner = std::function<RunOutcome(Pc&)>;

// Throws SessionError for a refused set-up; BoardError from the board.
SessionResult run_session(const SessionSetup& setup, const ProgramRunner& runner);

// A machine kept for many sessions (a fuzzing harness runs one per input):
// each run powers it on afresh from its set-up and gives what run_session
// gives on a new machine, but into the buffers of the last run: the PC's
// memory, the board built from the set-up and the result.
class SessionMachine {
  public:
    SessionMachine();
    ~SessionMachine();
    SessionMachine(const SessionMachine&) = delete;
    SessionMachine& operator=(const SessionMachine&) = delete;

    // Throws as run_session does. The result stays valid until the next run.
    const SessionResult& run(const SessionSetup& setup, const ProgramRunner& runner);
    // The last run's result, moved out.
    SessionResult take_result() { return std::move(result_); }

  private:
    Board board_;  // the set-up's board with its part, faults and flash
    std::unique_ptr<Pc> pc_;
    SessionResult result_;
};

// The report of a run: how it ended and the machine's end state.
nlohmann::json make_report(const Board& board, const RunOutcome& outcome,
                           const MachineState& machine);

}  // namespace sim
