// The program that every run of a campaign runs: the host build of the
// utility, or a DOS .COM program (a built KOVROM.COM) on the emulated 386
// with the same machine around it.
#pragma once

#include "campaign.h"
#include "sim/session.h"

namespace kovcut {

// Reads the set-up's .COM file, if it names one, once: throws CampaignError
// when it cannot be a program.
sim::ProgramRunner program_runner(const CampaignSetup& setup);

}  // namespace kovcut
