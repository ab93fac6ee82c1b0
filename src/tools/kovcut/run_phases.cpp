#include "run_phases.h"

#include <optional>

#include "sim/core/bus_trace.h"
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
// the pass texts (the first attempt's mark the phases). The MAC code update
// prints its own line before its erases and writes.
const Opening openings[] = {
    {"identification", "Chipset Vendor : "},
    {"service set-up", "Flash Part Name: "},
    {"erase", std::string(79, '\xC4')},
    {"mac rewrite", "Update MAC code now..."},
    {"program", "Erasing Done!"},
    {"verify", "Programming Done!"},
    {"tail", "Flash Complete"},
};

// Notes the bus cycle of every 16-bit write to the service's port: the
// service acts on such a write as a whole, so only a cut between two calls
// can leave the flash between them.
class ServiceCallCycles : public sim::CycleObserver {
  public:
    ServiceCallCycles(const sim::Pc& pc, uint16_t port, std::vector<uint64_t>& cycles)
        : pc_(pc), port_(port), cycles_(cycles) {}
    void cycle(uint64_t, sim::CycleSpace space, bool write, uint32_t address, uint32_t,
               unsigned width) override {
        if (space == sim::CycleSpace::io && write && width == 2 && address == port_)
            cycles_.push_back(pc_.bus_cycles() + 1);
    }
    void note(uint64_t, const char*) override {}

  private:
    const sim::Pc& pc_;
    uint16_t port_;
    std::vector<uint64_t>& cycles_;
};

}  // namespace

TimedRun run_with_phases(sim::SessionSetup setup, const sim::ProgramRunner& runner) {
    TimedRun run;
    sim::Pc* pc = nullptr;
    std::optional<ServiceCallCycles> calls;
    const bool service = setup.board.service.mode != sim::ServiceMode::none;
    const uint16_t port = setup.board.service.port;
    const auto prepare = setup.prepare;
    setup.prepare = [&](sim::Pc& machine) {
        pc = &machine;
        if (service) {
            calls.emplace(machine, port, run.service_call_cycles);
            machine.trace().set_observer(&*calls);
        }
        if (prepare) prepare(machine);
    };
    const auto inspect = setup.inspect;
    setup.inspect = [&](sim::Pc& machine) {
        machine.trace().set_observer(nullptr);
        if (inspect) inspect(machine);
    };
    setup.console_echo = [&run, &pc](uint8_t) { run.byte_cycles.push_back(pc->bus_cycles()); };
    run.result = sim::run_session(setup, runner);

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
    // The MAC code update prints the separator before it reads the flash's
    // top 64 KiB, and erases nothing until its own line.
    for (size_t p = 1; p < run.phases.size(); ++p)
        if (run.phases[p].name == "mac rewrite" && run.phases[p - 1].name == "erase")
            run.phases[p - 1].name = "flash top read";
    // A text written after the last bus cycle opens no phase.
    std::erase_if(run.phases, [](const Phase& p) { return p.first_cycle >= p.end_cycle; });
    return run;
}

TimedRun run_with_phases(sim::SessionSetup setup) {
    return run_with_phases(std::move(setup), simlink::run_utility);
}

std::string phase_of(const std::vector<Phase>& phases, uint64_t cycle) {
    for (const Phase& phase : phases)
        if (cycle >= phase.first_cycle && cycle < phase.end_cycle) return phase.name;
    return "after the run";
}

}  // namespace kovcut
