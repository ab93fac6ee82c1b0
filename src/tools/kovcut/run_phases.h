// The phases of one uninterrupted run, found from what it printed: every
// console byte is stamped with the bus cycle count at which the program wrote
// it, and the texts that open a phase (the chipset line, the separator above
// the erase bar, "Erasing Done!", ...) give the cycle at which it began. A
// power cut drawn inside a phase then strikes that phase's work.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/session.h"

namespace kovcut {

struct Phase {
    std::string name;
    uint64_t first_cycle = 0;  // the phase's first bus cycle
    uint64_t end_cycle = 0;    // one past its last
};

struct TimedRun {
    sim::SessionResult result;
    std::vector<uint64_t> byte_cycles;  // the bus cycle count when each console byte was written
    std::vector<Phase> phases;          // in run order, covering cycles 1 .. the run's last
    // The bus cycle of each write to the firmware service's port (a call):
    // a cut at that cycle strikes before the call, one later right after it.
    std::vector<uint64_t> service_call_cycles;
};

// Runs `setup` with `runner` (a fresh drive folder is the caller's) and
// splits it into phases. Phases whose opening text never showed are left out.
TimedRun run_with_phases(sim::SessionSetup setup, const sim::ProgramRunner& runner);
// The same with the host build of the utility.
TimedRun run_with_phases(sim::SessionSetup setup);

// The phase that holds bus cycle `cycle`, or "after the run".
std::string phase_of(const std::vector<Phase>& phases, uint64_t cycle);

}  // namespace kovcut
