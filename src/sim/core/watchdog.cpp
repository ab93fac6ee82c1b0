#include "sim/core/watchdog.h"

#include <string>

#include "sim/run_end.h"

namespace sim {

void Watchdog::step(uint64_t now_ns) {
    ++steps_;
    if (steps_ > budget_.steps)
        throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                            std::to_string(budget_.steps) + " machine steps"};
    if (now_ns > budget_.virtual_ns)
        throw RunStop{RunEnd::watchdog, "the run used up its budget of " +
                                            std::to_string(budget_.virtual_ns / 1000) +
                                            " us of simulated time"};
}

}  // namespace sim
