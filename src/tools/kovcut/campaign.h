// A power-loss campaign: one run of the program (an update from an image, or
// the MAC code update "/M") made many times on a board, the power cut at a
// different bus cycle each time, and after each cut what a user needs to
// recover: the kept areas as they were, the bytes the firmware needs to
// start as they were, no other unit touched that a complete run would have
// left alone, and a second run that completes from the flash as the cut
// left it. For "/M" each cut also tells whether the board's MAC record holds
// the old code, the new one or neither.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "mac_target.h"
#include "run_phases.h"
#include "sim/board.h"

namespace kovcut {

struct CampaignSetup {
    sim::Board board;                  // its flash_image: the flash at power-on
    std::vector<std::string> options;  // after the file name, e.g. "/-B"; "/M..." runs without one
    unsigned random_cuts = 100;
    uint64_t seed = 1;
    // Processes at work at once: the cuts forked from the uninterrupted run
    // count that run's among them; the cuts simulated again, their workers.
    unsigned jobs = 1;
    // Top bytes of the part that "/-B" keeps, and the NVRAM area below them
    // that "/-N" keeps: from the command line, or the board's as the
    // judgement of a run takes them (verdict::area_sizes).
    uint32_t boot_block = 0;
    uint32_t nvram = 0;
    bool sizes_given = false;  // --boot-block or --nvram set them
    // The file the update writes: the user's image, or when empty one drawn
    // from the seed and the board's flash (campaign_image).
    std::optional<std::vector<uint8_t>> image;
    // A DOS .COM program (a built KOVROM.COM) that every run of the
    // campaign runs on the emulated 386 in place of the host build.
    std::string com_file;
    // Cuts also at every 4 KiB unit's erase and program boundaries.
    bool at_units = false;
    // Each cut simulated again from power-on with a power-loss fault at its
    // cycle, in place of forking every cut from one uninterrupted run: the
    // slower way, whose results the fork's must equal.
    bool resimulate = false;
    // Of the plan's cuts, this run makes those whose index modulo `count`
    // is `index` - 1 (1-based, as CI engines number their jobs).
    struct Shard {
        unsigned index = 1;
        unsigned count = 1;
    } shard;
};

// The kept stretch of the part (offsets in it) that the options ask for.
struct KeptArea {
    uint32_t first = 0;
    uint32_t length = 0;
};

// Why the plan holds a cut. The plan lists the phase and service call cuts by
// cycle, then the drawn cuts as drawn, then the unit cuts by cycle, kind and
// unit.
enum class CutKind {
    phase,         // at a phase boundary, the run's first or last cycle, or next to one
    service_call,  // right before or after a service call of the MAC code update
    drawn,         // drawn from the seed over the whole run
    unit_erase,    // --at units: an erase of the unit starts, or the cycle after it completes
    unit_program,  // --at units: the unit's first or last program (on the service path: before
                   // its first write call, after its last)
};
const char* cut_kind_name(CutKind kind);

struct CutResult {
    size_t index = 0;  // in the plan
    uint64_t cycle = 0;
    CutKind kind = CutKind::drawn;
    bool boundary = false;         // at a phase boundary or a service call rather than drawn
    uint64_t cut_us = 0;           // simulated time at the cut, from power-on
    std::optional<uint32_t> unit;  // a unit cut's 4 KiB unit: its offset in the part
    std::string end;               // how the cut run ended (run_end_name)
    bool kept_intact = true;       // the kept areas and the image file as they were
    bool untouched_intact = true;  // the units a complete run leaves alone as they were
    bool firmware_readable = true;
    bool completed_after = true;
    std::optional<RecordState> record;  // "/M" only
    std::string detail;                 // what went wrong, for the listing

    // A lost record alone is no violation: the unit that holds it has to be
    // erased before it takes the new code. A second run that cannot find
    // it then is not one either.
    bool violation() const;
};

struct Campaign {
    std::string part;
    bool mac_update = false;
    uint64_t run_cycles = 0;
    uint64_t run_us = 0;  // simulated time of the uninterrupted run
    std::vector<Phase> phases;
    KeptArea kept;
    std::vector<uint32_t> changed_units;  // "/M": the units a complete run changes
    std::string image_sha256;             // of the file the update writes; empty for "/M"
    size_t plan_size = 0;                 // cuts in the whole plan, every shard's
    std::vector<CutResult> cuts;          // the shard's, in plan order

    unsigned violations() const;
    unsigned unbootable() const;
    bool kept_destroyed() const;
};

// Thrown for a campaign that cannot start: a set-up the campaign cannot
// judge, or an uninterrupted run that does not complete.
struct CampaignError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Thrown when the uninterrupted run rewrote or changed a kept area.
struct KeptAreaRewritten : CampaignError {
    using CampaignError::CampaignError;
};

// The plan alone: the uninterrupted run, its phases and every cut point
// (the cuts hold their cycle and kind, no result). It depends only on the
// board, the image, the options, the seed and the count of drawn cuts.
Campaign plan_campaign(const CampaignSetup& setup);

// The plan, and the shard's cuts run.
Campaign run_campaign(const CampaignSetup& setup);

// The image the update writes: the given one, or the one drawn from the seed.
std::vector<uint8_t> update_image(const CampaignSetup& setup);

// The table: cut points per phase, how the cut runs ended, violations.
void print_campaign(const Campaign& campaign, const CampaignSetup& setup, std::ostream& out);

}  // namespace kovcut
