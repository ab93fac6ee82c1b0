#include "run_phases.h"

#include "simlink/binding.h"

namespace kovcut {

namespace {

struct Opening {
    const char* phase;
    std::string text;  // the phase begins once this text has been written
};

// In the order a run prints them. The direct path names the chipset before
// it identifies the part; the service path names the part once it has found
// the service and placed its window. Both print the separator rule of 0C4h
// characters right before the erase bar, and each service attempt repeats
// the pass texts (the first attempt's mark the phases).
const Opening openings[] = {
    {"identification", "Chipset Vendor : "}, {"service set-up", "Flash Part Name: "},
    {"erase", std::string(79, '\xC4')},      {"program", "Erasing Done!"},
    {"verify", "Programming Done!"},         {"tail", "Flash Complete"},
};

}  // namespace

TimedRun run_with_phases(sim::SessionSetup setup) {
    TimedRun run;
    sim::Pc* pc = nullptr;
    const auto prepare = setup.prepare;
    setup.prepare = [&pc, prepare](sim::Pc& machine) {
        pc = &machine;
        if (prepare) prepare(machine);
    };
    setup.console_echo = [&run, &pc](uint8_t) { run.byte_cycles.push_back(pc->bus_cycles()); };
    run.result = sim::run_session(setup, simlink::run_utility);

    const std::string& console = run.result.console;
    run.phases.push_back({"start-up", 1, 0});
    size_t from = 0;
    for (const Opening& opening : openings) {
        const size_t at = console.find(opening.text, from);
        if (at == std::string::npos || at + opening.text.size() > run.byte_cycles.size()) continue;
        from = at + opening.text.size();
        const uint64_t cycle = run.byte_cycles[from - 1] + 1;
        run.phases.back().end_cycle = cycle;
        run.phases.push_back({opening.phase, cycle, 0});
    }
    run.phases.back().end_cycle = run.result.machine.bus_cycles + 1;
    // A text written after the last bus cycle opens no phase.
    std::erase_if(run.phases, [](const Phase& p) { return p.first_cycle >= p.end_cycle; });
    return run;
}

std::string phase_of(const std::vector<Phase>& phases, uint64_t cycle) {
    for (const Phase& phase : phases)
        if (cycle >= phase.first_cycle && cycle < phase.end_cycle) return phase.name;
    return "after the run";
}

}  // namespace kovcut
