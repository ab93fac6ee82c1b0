// What a campaign's plan and results depend on: the board, the part, the
// files the runs start from, the options, the seed and the count of drawn
// cuts; and the plan itself by its size and digest, so that the shards of
// one campaign can be proven to have run the same plan.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign.h"

namespace kovcut {

struct Manifest {
    std::string board_name;      // the profile's name
    std::string board_word;      // as --board named it: a name or a profile file
    std::string profile_sha256;  // of the profile's bytes (the built-in one for "default")
    std::string part;
    std::optional<std::string> image_sha256;  // none for the MAC code update
    bool image_given = false;                 // --image, not drawn from the seed
    std::optional<std::string> flash_sha256;  // --flash
    std::optional<std::string> com_sha256;    // --com
    std::vector<std::string> options;
    uint64_t seed = 0;
    unsigned drawn_cuts = 0;
    bool at_units = false;
    uint32_t boot_block = 0, nvram = 0;  // the kept sizes the judgement uses
    bool sizes_given = false;
    size_t plan_size = 0;
    std::string plan_sha256;
    std::string replay_dir;
    CampaignSetup::Shard shard;
};

// One line per cut of the plan: index, bus cycle, why the plan holds it
// and the phase it strikes. The plan's digest is that of these lines.
std::string plan_cut_line(size_t index, uint64_t cycle, const std::string& kind,
                          const std::string& phase);
std::string plan_cut_line(const Campaign& plan, const CutResult& cut);
std::string plan_sha256(const std::vector<std::string>& cut_lines);
std::string plan_sha256(const Campaign& plan);

// --list-cuts: what the plan depends on, then the shard's cuts.
void print_plan(const Manifest& manifest, const Campaign& plan, std::ostream& out);

nlohmann::json manifest_json(const Manifest& manifest);

}  // namespace kovcut
