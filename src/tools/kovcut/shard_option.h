// The "--shard I/N" option: which of N shards this run makes, numbered from
// 1 as CI engines number their jobs (a 0-based index needs its +1).
#pragma once

#include <string>
#include <variant>

#include "campaign.h"

namespace kovcut {

// The shard, or the one line that says why the text is none.
std::variant<CampaignSetup::Shard, std::string> parse_shard(const std::string& text);

}  // namespace kovcut
