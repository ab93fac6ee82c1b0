// The exposure of an update to a power cut: kovcut's campaign on this image
// and board (every phase boundary, every 4 KiB unit's erase and program
// boundary, and drawn cuts), each cut judged by whether the board would
// still start and whether a second run completes the update, summed up as
// the window of simulated time in which a cut leaves the board unable to
// start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kovcut/campaign.h"
#include "preflight.h"

namespace kovpreflight {

struct Window {
    uint64_t from_us = 0;
    uint64_t to_us = 0;
    unsigned failing = 0;
};

struct Exposure {
    bool measured = false;
    std::string not_measured;
    std::vector<Cut> cuts;  // in time order
    std::vector<kovcut::Phase> phases;
    std::vector<std::optional<uint64_t>> phase_first_us;
    uint64_t run_us = 0;
    std::vector<Window> windows;
    uint64_t window_us = 0;
    unsigned failing = 0;
    unsigned incomplete_after = 0;
};

// The stretches of failing cuts (in time order), each from the last cut
// before it at which the board starts (or the run's start) to the first
// one after it (or the run's end).
std::vector<Window> failing_windows(const std::vector<Cut>& cuts, uint64_t run_us);

// The replay of one cut: `replay_prefix` holds kovsim and the options that
// name the board, the copies and the build; the cut's cycle and the tail
// follow.
struct ReplayLine {
    std::string prefix;  // up to --fault
    std::string tail;    // "-- BIOS.ROM /-B"
};

// Runs the campaign; a campaign that cannot start is not measured, with why.
Exposure measure_exposure(const kovcut::CampaignSetup& setup, const ReplayLine& replay);

}  // namespace kovpreflight
