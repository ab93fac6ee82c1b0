// The run's shared state, all of it in the program's data segment. One
// instance, rebuilt from its initial values at every start-up, so that every
// run (and every simulated run in one host process) starts fresh.
#pragma once

#include <stdint.h>

namespace kovrom {

struct RunState {
    uint16_t option_flags = 0x0006;
    // Filled in by the driver and the paths as they land.
};

extern RunState run;

// Rebuilds `run` in place from its initial values.
void reset_run_state();

}  // namespace kovrom
