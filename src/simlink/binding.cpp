/*
 * Runs the utility's core once against a simulated PC and turns the way it ended into an outcome.
 * One global pointer names the machine during the run, and the core's global run state is reset
 * and mapped before the program starts. A stop leaves the core as a RunStop exception, after which
 * the return code and console are read from DOS.
 */
#include "simlink/binding.h"

#include <stdexcept>

#include "kovrom/driver/program.h"
#include "kovrom/run/run_state.h"
#include "sim/dos/dos.h"
#include "simlink/current_pc.h"
#include "simlink/end_message.h"

namespace simlink {

namespace detail {

sim::Pc* bound_pc = nullptr;

void no_run_in_progress() {
    throw std::logic_error("machine call outside a simulated run");
}

}  // namespace detail

using detail::bound_pc;

namespace {

static_assert(run_state_offset + sizeof(kovrom::RunState) <= 0x10000,
              "the run state must fit the program's 64 KiB segment");

}  // namespace

CurrentPcGuard::CurrentPcGuard(sim::Pc& pc) {
    // Throwing here leaves the outer run's binding in place: the destructor does not run for a
    // guard whose constructor failed.
    if (bound_pc) throw std::logic_error("simulated runs do not nest");
    bound_pc = &pc;
}

CurrentPcGuard::~CurrentPcGuard() {
    bound_pc = nullptr;
}

void stop_with_fault(const std::string& message) {
    throw sim::RunStop{sim::RunEnd::fault, message};
}

void map_fresh_run_state(sim::Pc& pc) {
    kovrom::reset_run_state();
    pc.map_program_data(run_state_offset,
                        {reinterpret_cast<uint8_t*>(&kovrom::run), sizeof(kovrom::RunState)});
}

sim::RunOutcome run_utility(sim::Pc& pc) {
    CurrentPcGuard guard(pc);
    // Every run starts from the core's initial state, placed in the program's
    // data segment where firmware models can see it.
    map_fresh_run_state(pc);
    sim::RunOutcome outcome;
    // Only RunStop becomes an outcome; another exception passes to the caller, and the guard still
    // unbinds the PC.
    try {
        kovrom::program_main();
    } catch (const sim::RunStop& stop) {
        outcome.end = stop.end;
        outcome.message = stop.message;
    }
    // A run that set no return code also reports 0, so 0 alone does not prove a normal exit.
    outcome.return_code = pc.dos().return_code().value_or(0);
    take_end_message_from_console(outcome, pc.dos().console_bytes());
    if (outcome.end != sim::RunEnd::exit && outcome.end != sim::RunEnd::reset)
        outcome.pending_at_stop = pending_message_text();
    return outcome;
}

LastRunReserved reserved_area_of_last_run() {
    const kovrom::ReservedArea& reserved = kovrom::run.reserved;
    return {reserved.reserved_start, reserved.reserved_length};
}

}  // namespace simlink
