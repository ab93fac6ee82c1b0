// The cuts of a campaign forked from one uninterrupted run: the run stops
// at each cut's bus cycle, the process forks, the child lets the power fail
// there (exactly as a power-loss fault at that cycle would) and judges the
// flash it left, and the parent runs on to the next cut. The part of the run
// before a cut is then simulated once for all cuts.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim/session.h"

namespace kovcut {

// Runs in a child, after its run lost power at `cycle`: `release` lets the
// parent go on, once the child has read whatever the parent's run could
// still change (the drive folder they share). Returns the line sent back.
using CutInChild = std::function<std::string(uint64_t cycle, const sim::SessionResult& cut,
                                             const std::function<void()>& release)>;

// Runs `setup` once, forking at each of `cycles` (ascending, distinct). At
// most `jobs` processes work at once, the parent among them: with one job
// the parent waits for each child to finish. Returns each cycle's line.
// Throws CampaignError when a child fails.
std::map<uint64_t, std::string> run_forked(sim::SessionSetup setup,
                                           const sim::ProgramRunner& runner,
                                           const std::vector<uint64_t>& cycles, unsigned jobs,
                                           const CutInChild& in_child);

}  // namespace kovcut
