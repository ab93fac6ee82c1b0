/*
 * Parses each fault word by itself for its power-loss cycle and writes a line for each cut that
 * did not happen.
 */
#include "power_cuts.h"

#include "sim/faults.h"

namespace kovsim {

std::vector<std::string> unreached_power_cuts(const std::vector<std::string>& faults,
                                              sim::RunEnd end, uint64_t bus_cycles) {
    std::vector<std::string> lines;
    const bool lost_power = end == sim::RunEnd::power_loss;
    for (const std::string& kind : faults) {
        const uint64_t at = sim::parse_faults({kind}).power_loss_at_cycle;
        // A cycle of 0 counts as no cut. After a loss at cycle 500, a cut at 500 is the one that
        // happened, and one at 900 is reported.
        if (at == 0 || (lost_power && at == bus_cycles)) continue;
        std::string line =
            "kovsim: the power cut at bus cycle " + std::to_string(at) + " was never reached: ";
        line += lost_power ? "the power went at bus cycle " + std::to_string(bus_cycles) + " first"
                           : "the run ended at bus cycle " + std::to_string(bus_cycles);
        lines.push_back(line);
    }
    return lines;
}

}  // namespace kovsim
