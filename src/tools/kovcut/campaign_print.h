// The campaign's table with the replay line under each violation listed.
#pragma once

#include <ostream>

#include "campaign.h"
#include "results_json.h"

namespace kovcut {

// `replays` has one line per cut of the campaign, empty for one that
// violated nothing. A shard's table says which of the plan's cuts it holds.
void print_campaign(const Campaign& campaign, const CampaignSetup& setup,
                    const ReplayLines& replays, std::ostream& out);

}  // namespace kovcut
