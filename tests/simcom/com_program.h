// Runs one of the hand-made test programs (or any .COM image) on the
// emulated 386 of a simulated PC, through the same session as kovsim.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/session.h"
#include "simcom/com_runner.h"

namespace simcom_test {

inline std::vector<uint8_t> test_program(const std::string& name) {
    return simcom::load_com_file(std::string(SIMCOM_PROGRAM_DIR) + "/" + name + ".com");
}

struct ComRun {
    sim::SessionResult result;
    simcom::ComRunCounts counts;
    std::string trace;
};

inline ComRun run_program(const std::vector<uint8_t>& image, sim::SessionSetup setup = {}) {
    ComRun run;
    std::ostringstream trace;
    setup.trace = &trace;
    run.result = sim::run_session(
        setup, [&](sim::Pc& pc) { return simcom::run_com(pc, image, run.counts); });
    run.trace = trace.str();
    return run;
}

}  // namespace simcom_test
