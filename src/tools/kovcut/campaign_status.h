// kovcut's exit status for a campaign's cuts, the same for one run, a shard
// and the merge of all shards.
#pragma once

#include "campaign.h"

namespace kovcut {

inline constexpr int exit_violations = 1;
inline constexpr int exit_kept_destroyed = 3;

// A destroyed kept area stands before any other violation.
inline int campaign_status(const Campaign& campaign) {
    if (campaign.kept_destroyed()) return exit_kept_destroyed;
    return campaign.violations() == 0 ? 0 : exit_violations;
}

}  // namespace kovcut
