// The cuts of a campaign forked from one uninterrupted run: the run stops
// a little before each cut's bus cycle, the process forks, the child lets
// the power fail at that cycle (exactly as a power-loss fault there would)
// and judges the flash it left, and the parent runs on to the next cut. The
// part of the run before a cut is then simulated once for all cuts.
//
// The parent keeps a memo for its children: a child names what its result
// depends on (a key), and the parent answers with what an earlier child
// found under the same key, so that equal work is done once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sim/session.h"

namespace kovcut {

// A child's question to the parent: sends `key` and waits for the answer,
// what an earlier child left under the key, if any. The parent's run goes
// on meanwhile: what the child needs of the drive folder they share, the
// parent reads before it forks.
using AskParent = std::function<std::optional<std::string>(const std::string& key)>;

struct ChildResult {
    std::string line;  // sent back, one line
    // Left in the memo under the key the child asked with.
    std::optional<std::string> memo;
};

// Runs in a child, after its run lost power at `cycle`; it must ask once.
using CutInChild =
    std::function<ChildResult(uint64_t cycle, const sim::SessionResult& cut, const AskParent& ask)>;

// Runs `setup` once, forking at each of `cycles` (ascending, distinct),
// with `before_fork` called in the parent right before each fork (what it
// sets, the child inherits). At most `jobs` processes work at once, the
// parent among them: with one job the parent waits for each child to
// finish. Returns each cycle's line. Throws CampaignError when a child
// fails.
std::map<uint64_t, std::string> run_forked(sim::SessionSetup setup,
                                           const sim::ProgramRunner& runner,
                                           const std::vector<uint64_t>& cycles, unsigned jobs,
                                           const std::function<void()>& before_fork,
                                           const CutInChild& in_child);

}  // namespace kovcut
