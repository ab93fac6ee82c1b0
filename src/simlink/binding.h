// Binds the utility's machine interface (src/kovrom/machine.h) to a simulated PC.
#pragma once

#include "sim/core/run_end.h"
#include "sim/pc.h"

namespace simlink {

// Runs the utility once on `pc`, from a freshly initialised run state to its
// end: the program's return to DOS, a machine reset, or a simulator stop.
// Nothing in the Pc is reset first, so a test can prepare the machine.
sim::RunOutcome run_utility(sim::Pc& pc);

// The stretch the last run's program chose to leave unwritten (the B and N
// options), as top_distance values: start and length, both 0 for none. Read
// after the run from the host build's run state, which no pass changes once
// the area is chosen; the machine cannot tell a unit kept on purpose from
// one a stopped run never reached. Only kovsim --map and a scenario test
// use it. Only the chosen start and length: the core's own record of the
// area also holds the count that the passes take down.
struct LastRunReserved {
    uint32_t start = 0;
    uint32_t length = 0;
};
LastRunReserved reserved_area_of_last_run();

// The offset of the utility's run state in its data segment, where the
// binding maps it into simulated memory.
inline constexpr uint16_t run_state_offset = 0x1000;

// Sets the utility's run state to its initial values and maps it into `pc`'s
// program data at run_state_offset, where far accesses and the firmware
// models find it: what run_utility does before every run, for a test or a
// fuzzing harness that calls the core's routines outside a whole run.
void map_fresh_run_state(sim::Pc& pc);

}  // namespace simlink
