// How a simulated run ends, and the host-only exception that stops it from
// inside the machine (a reset, a watchdog expiry, a key request with no key
// left, a power loss, or a fault the real hardware would not survive). The utility's core
// never sees or catches it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sim {

enum class RunEnd { exit, reset, watchdog, no_key, fault, power_loss };

// The report's name of an end: "exit", "reset", "watchdog", "no-key", "fault",
// "power-loss".
constexpr const char* run_end_name(RunEnd end) {
    switch (end) {
        case RunEnd::exit:
            return "exit";
        case RunEnd::reset:
            return "reset";
        case RunEnd::watchdog:
            return "watchdog";
        case RunEnd::no_key:
            return "no-key";
        case RunEnd::fault:
            return "fault";
        case RunEnd::power_loss:
            return "power-loss";
    }
    return "fault";
}

// Thrown by the simulated machine to end the run; caught only by the runner.
struct RunStop {
    RunEnd end;
    std::string message;
};

// What a run came to: how it ended, the simulator's message for a stop, the
// DOS return code when the program terminated itself, and what the program
// said at its end as its runner reads it: the text of the message it printed
// last (none when it ended without one) and that message's kind ("success",
// "error", "usage", or "none"; "cancelled" for an update cancelled with Esc
// at the program's warning, which prints nothing more).
struct RunOutcome {
    RunEnd end = RunEnd::exit;
    std::string message;
    uint8_t return_code = 0;
    std::optional<std::string> end_message;
    std::string end_kind = "none";
    // For a run the simulator stopped (watchdog, no key, fault, power loss):
    // the message the program had pending at that moment, which names the
    // step it was in.
    std::optional<std::string> pending_at_stop;
    // For a run the program ended by resetting the machine: how far the job
    // had come as its console showed it, "verified-update" when the flash
    // had been read back against the file with no error after it, "none"
    // otherwise.
    std::optional<std::string> reached;
};

}  // namespace sim
