// Runs a DOS .COM program file (a built KOVROM.COM, or any small test
// program) on an emulated 386 in real mode, with the simulated PC's models as
// its devices, memory, DOS and video BIOS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "sim/core/run_end.h"
#include "sim/pc.h"

namespace simcom {

// The bytes of a .COM program file (at most 65,280 bytes); throws sim::SessionError when unreadable
// or too big.
std::vector<uint8_t> load_com_file(const std::filesystem::path& path);

// Loads `image` at PSP:0100h as COMMAND.COM does (the PSP and command tail
// already set up by the simulated DOS in `pc`), runs it on the emulated 386
// until it ends (return to DOS, reset, or a simulator stop) and returns how it ended.
sim::RunOutcome run_com(sim::Pc& pc, std::span<const uint8_t> image);

// What the emulated processor did in a run, beyond what the PC records.
struct ComRunCounts {
    uint64_t instructions = 0;  // executed (every 16 of them a watchdog step)
    // Blocks of code that ran with a check before each instruction, and
    // those among them that the instruction decoder could not split as the
    // emulator did.
    uint64_t watched_blocks = 0;
    uint64_t undecoded_blocks = 0;
};
// As above, and counts what the processor did into `counts`.
sim::RunOutcome run_com(sim::Pc& pc, std::span<const uint8_t> image, ComRunCounts& counts);

}  // namespace simcom
