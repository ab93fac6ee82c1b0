#include "run_phases.h"

#include <optional>

#include "sim/core/bus_trace.h"
#include "sim/devices/flash/flash_model_part.h"
#include "sim/firmware/flash_service.h"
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
// can leave the flash between them. Asked for, it notes the flash work too:
// the erase and write calls the service answered, and the operations of the
// part, each erase's end at the first bus cycle that starts once it is over.
class RunWatch : public sim::CycleObserver, public sim::FlashOperationObserver {
  public:
    RunWatch(const sim::Pc& pc, std::optional<uint16_t> port, bool flash_work, TimedRun& run)
        : pc_(pc), port_(port), flash_work_(flash_work), run_(run) {}

    void cycle(uint64_t now_ns, sim::CycleSpace space, bool write, uint32_t address, uint32_t,
               unsigned width) override {
        if (!ending_.empty()) end_operations(now_ns);
        if (port_ && space == sim::CycleSpace::io && write && width == 2 && address == *port_) {
            // A write the service takes is traced before it is counted.
            const uint64_t cycle = pc_.bus_cycles() + 1;
            run_.service_call_cycles.push_back(cycle);
            if (flash_work_) service_work(cycle);
        }
    }
    void note(uint64_t, const char*) override {}

    void operation_started(bool erase, uint32_t first, uint32_t size, uint64_t end_ns) override {
        // The write that starts it has been counted.
        run_.flash_work.push_back({erase, first, size, pc_.bus_cycles(), 0, false});
        if (end_ns != UINT64_MAX) ending_.push_back({run_.flash_work.size() - 1, end_ns});
    }

  private:
    // An operation is over for a cut at the first cycle that starts at or
    // after its end: the part is idle when the power fails there.
    void end_operations(uint64_t now_ns) {
        std::erase_if(ending_, [&](const std::pair<size_t, uint64_t>& e) {
            if (now_ns < e.second) return false;
            run_.flash_work[e.first].after_cycle = pc_.bus_cycles();
            return true;
        });
    }

    // The call the service answered at this write, if it erased or wrote.
    void service_work(uint64_t cycle) {
        const sim::FlashService* service = pc_.flash_service();
        if (!service || service->calls().size() == calls_seen_) return;
        calls_seen_ = service->calls().size();
        const sim::ServiceCallRecord& call = service->calls().back();
        const unsigned function = call.command >> 8;
        const uint32_t size = pc_.board().flash_size;
        if ((call.command & 0xFF) != 0x88 || call.status != 0 || (function != 1 && function != 2) ||
            call.edi > size || call.ecx > call.edi)
            return;
        run_.flash_work.push_back(
            {function == 1, size - call.edi, call.ecx, cycle, cycle + 1, true});
    }

    const sim::Pc& pc_;
    std::optional<uint16_t> port_;
    bool flash_work_;
    TimedRun& run_;
    size_t calls_seen_ = 0;
    std::vector<std::pair<size_t, uint64_t>> ending_;  // flash work, its end time
};

}  // namespace

TimedRun run_with_phases(sim::SessionSetup setup, const sim::ProgramRunner& runner,
                         bool flash_work) {
    TimedRun run;
    sim::Pc* pc = nullptr;
    std::optional<RunWatch> watch;
    const bool service = setup.board.service.mode != sim::ServiceMode::none;
    const uint16_t port = setup.board.service.port;
    const auto prepare = setup.prepare;
    setup.prepare = [&](sim::Pc& machine) {
        pc = &machine;
        if (service || flash_work) {
            watch.emplace(machine, service ? std::optional<uint16_t>(port) : std::nullopt,
                          flash_work, run);
            machine.trace().set_observer(&*watch);
            if (flash_work && machine.flash_model_part())
                machine.flash_model_part()->set_operation_observer(&*watch);
        }
        if (prepare) prepare(machine);
    };
    const auto inspect = setup.inspect;
    setup.inspect = [&](sim::Pc& machine) {
        machine.trace().set_observer(nullptr);
        if (machine.flash_model_part()) machine.flash_model_part()->set_operation_observer(nullptr);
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
