// The board profile parser on arbitrary text: it either gives a board or
// refuses the profile with a BoardError naming the problem; nothing else may
// escape it. A board it gives must power on (or be refused with a
// BoardError), and the utility's identification run on it must end through
// the exit, at a key request, or at the board's own watchdog only when the
// board's clock cannot advance; the flash stays as it was.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "sim/board.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

using namespace kovrom_fuzz;

bool clock_can_stand_still(const sim::Board& board) {
    const sim::BusTimings& t = board.timings;
    return t.io_ns == 0 || t.pci_config_ns == 0 || t.memory_ns == 0 || t.video_ns == 0 ||
           t.rom_isa_ns == 0 || t.rom_lpc_ns == 0;
}

// A profile may make a bus cycle cost up to a second: the time budget
// covers the whole step budget at the board's slowest cycle, so a slow
// board's identification is not cut short by the clock; only a run that
// loses its way meets the watchdog, by its steps.
uint64_t time_budget_ns(const sim::Board& board, uint64_t steps) {
    const sim::BusTimings& t = board.timings;
    const uint64_t slowest =
        std::max({uint64_t{t.io_ns}, uint64_t{t.pci_config_ns}, uint64_t{t.memory_ns},
                  uint64_t{t.video_ns}, uint64_t{t.rom_isa_ns}, uint64_t{t.rom_lpc_ns}});
    return std::max<uint64_t>(60'000'000'000, steps * slowest);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const ScratchDrive profile_folder;
    static const ScratchDrive drive;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    sim::Board board;
    try {
        board = sim::parse_board(text, profile_folder.path(), "fuzz.toml");
    } catch (const sim::BoardError&) {
        return 0;
    } catch (const std::exception& e) {
        fail(std::string("the profile parser let another error escape: ") + e.what());
    }

    // A run budget that an identification on any board fits in many times.
    board.watchdog.steps = 2'000'000;
    board.watchdog.virtual_ns = time_budget_ns(board, board.watchdog.steps);
    // Faults the profile injects may end the run in their own way.
    const bool faulted = !board.faults.empty();
    drive.reset({});
    // The machine, its set-up and the copy of the flash are kept from input
    // to input, so that their buffers are.
    static sim::SessionMachine machine;
    static sim::SessionSetup setup;
    static std::vector<uint8_t> flash_before;
    setup.board = std::move(board);
    setup.drive = drive.path();
    setup.tail = sim::CommandTail::raw(" /I");
    setup.prepare = [&](sim::Pc& pc) { flash_before = pc.flash_contents(); };
    const sim::SessionResult* run = nullptr;
    try {
        run = &machine.run(setup, simlink::run_utility);
    } catch (const sim::BoardError&) {
        return 0;
    } catch (const sim::SessionError&) {
        return 0;
    } catch (const std::exception& e) {
        fail(std::string("powering on a parsed board failed with: ") + e.what());
    }
    const sim::SessionResult& result = *run;
    if (faulted) return 0;
    if (result.outcome.end == sim::RunEnd::watchdog && clock_can_stand_still(setup.board)) return 0;
    check_run_end(result);
    require(result.flash == flash_before, "the identification run changed the flash");
    return 0;
}
