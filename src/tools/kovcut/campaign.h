// A power-loss campaign: one update run many times on a board, the power cut
// at a different bus cycle each time, and after each cut what a user needs to
// recover: the kept areas as they were, the firmware's size code and class
// bytes readable at the next power-on, and a second run that completes the
// update from the flash as the cut left it.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "run_phases.h"
#include "sim/board.h"

namespace kovcut {

struct CampaignSetup {
    sim::Board board;
    std::vector<std::string> options;  // after the file name, e.g. "/-B"
    unsigned random_cuts = 100;
    uint64_t seed = 1;
    unsigned jobs = 1;  // worker processes
    // Top bytes of the part that "-B" keeps, and the NVRAM area below them
    // that "-N" keeps (from the firmware's service, or the part's layout).
    uint32_t boot_block = 0;
    uint32_t nvram = 0;
    // No sizes known beside the program's own (a part whose areas depend on
    // it, no service): the kept area is the one the uninterrupted run left
    // unwritten, and the cuts are held to that.
    bool kept_from_first_run = false;
};

// The kept stretch of the part (offsets in it) that the options ask for.
struct KeptArea {
    uint32_t first = 0;
    uint32_t length = 0;
};

struct CutResult {
    uint64_t cycle = 0;
    bool boundary = false;  // at a phase boundary rather than drawn
    std::string end;        // how the cut run ended (run_end_name)
    bool kept_intact = true;
    bool firmware_readable = true;
    bool completed_after = true;
    std::string detail;  // what went wrong, for the listing
};

struct Campaign {
    std::string part;
    uint64_t run_cycles = 0;
    std::vector<Phase> phases;
    KeptArea kept;
    std::vector<CutResult> cuts;

    unsigned violations() const;
};

// Thrown for a campaign that cannot start: a first run that does not
// complete, or kept areas that disagree with what the program reserved.
struct CampaignError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

Campaign run_campaign(const CampaignSetup& setup);

// The table: cut points per phase, how the cut runs ended, violations.
void print_campaign(const Campaign& campaign, const CampaignSetup& setup, std::ostream& out);

// The image the campaign writes: seeded contents of the part's size, with the
// board's top 4 KiB (the firmware's size code, class and records) kept and no
// other MAC record in the top 64 KiB, so the run asks no question.
std::vector<uint8_t> campaign_image(const std::vector<uint8_t>& board_flash, uint64_t seed);

}  // namespace kovcut
