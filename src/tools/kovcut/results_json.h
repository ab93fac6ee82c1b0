// kovcut's results as JSON (kovrom/kovcut-results/1): the manifest, the
// uninterrupted run that the plan was drawn over, every cut of the shard
// with its judgements and replay line, the totals and the exit status.
// Merge reads them back.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "campaign.h"
#include "manifest.h"

namespace kovcut {

// The replay line of each of the campaign's cuts, in order; empty for a cut
// that violated nothing.
using ReplayLines = std::vector<std::string>;

nlohmann::json cut_json(const Campaign& campaign, const CutResult& cut, const std::string& replay);
// The uninterrupted run: what the table's head and phase rows show.
nlohmann::json run_json(const Campaign& campaign);
nlohmann::json totals_json(const Campaign& campaign);

nlohmann::json results_json(const Manifest& manifest, const Campaign& campaign,
                            const ReplayLines& replays);

// The campaign a results document holds (its cuts' kinds are left as
// drawn: the table does not show them) and the cuts' replay lines.
struct ReadResults {
    Campaign campaign;
    ReplayLines replays;
};
ReadResults read_results(const nlohmann::json& document);

// The document as text: invalid UTF-8 from a program's message becomes
// U+FFFD rather than an exception.
std::string json_text(const nlohmann::json& document);

}  // namespace kovcut
