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

// An erase or a program as the run made it, on the direct path the flash
// part's operations, on the service path its erase and write calls.
struct FlashWork {
    bool erase = false;
    uint32_t first = 0;  // offsets in the part
    uint32_t size = 0;
    uint64_t start_cycle = 0;   // the bus cycle that starts it: a cut there strikes before it
    uint64_t after_cycle = 0;   // the first bus cycle once it is complete; 0: none in the run
    bool service_call = false;  // the service's call, done whole at its cycle
};

struct TimedRun {
    sim::SessionResult result;
    std::vector<uint64_t> byte_cycles;  // the bus cycle count when each console byte was written
    std::vector<Phase> phases;          // in run order, covering cycles 1 .. the run's last
    // The bus cycle of each write to the firmware service's port (a call):
    // a cut at that cycle strikes before the call, one later right after it.
    std::vector<uint64_t> service_call_cycles;
    // Asked for: every erase, and every program of the part or write call.
    std::vector<FlashWork> flash_work;
};

// Runs `setup` with `runner` (a fresh drive folder is the caller's) and
// splits it into phases. Phases whose opening text never showed are left out.
// With `flash_work` the run notes each erase and program too.
TimedRun run_with_phases(sim::SessionSetup setup, const sim::ProgramRunner& runner,
                         bool flash_work = false);
// The same with the host build of the utility.
TimedRun run_with_phases(sim::SessionSetup setup);

// The phase that holds bus cycle `cycle`, or "after the run".
std::string phase_of(const std::vector<Phase>& phases, uint64_t cycle);

}  // namespace kovcut
