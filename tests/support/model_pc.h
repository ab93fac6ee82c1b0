// Shared set-up for the model tests: a simulated PC on a board, and a way to
// see how a step stopped the machine.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>

#include "sim/board.h"
#include "sim/core/run_end.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"

namespace sim_test {

inline std::unique_ptr<sim::Pc> make_pc(const sim::Board& board = sim::default_board()) {
    sim::DosConfig dos;
    dos.drive_folder = std::filesystem::temp_directory_path();
    return std::make_unique<sim::Pc>(board, dos);
}

// The stop a step ended with, or nothing when it ran to its end.
template <class Step>
std::optional<sim::RunStop> stop_of(Step&& step) {
    try {
        step();
    } catch (const sim::RunStop& stop) {
        return stop;
    }
    return std::nullopt;
}

// Polls the keyboard controller until its input buffer is empty.
inline void wait_kbc_ready(sim::Pc& pc) {
    while (pc.io_read(0x64, 1) & 0x02) {
    }
}

}  // namespace sim_test
