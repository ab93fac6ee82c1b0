// kovsim's exit statuses: 0 when the program returned to DOS or reset the
// machine (1 under --fail-on-error when the run reported no success), one
// status for each way the simulator stops a run, and one each for refused
// command lines and for host errors.
#pragma once

#include "sim/core/run_end.h"

namespace kovsim {

enum ExitStatus : int {
    exit_ok = 0,           // the program returned to DOS, or the machine was reset
    exit_run_failed = 1,   // --fail-on-error: the run reported no success
    exit_usage = 2,        // refused command line, board, flash file, tail or keys
    exit_watchdog = 3,     // the run used up its time or step budget
    exit_no_key = 4,       // the program waited for a key with none left
    exit_fault = 5,        // the machine stopped on a fault
    exit_host_error = 6,   // a host file could not be read or written
    exit_power_loss = 7,   // the machine lost power (an injected power-loss fault)
    exit_interrupted = 8,  // SIGINT, SIGTERM or the plug key cut the power
};

constexpr int exit_status_for(sim::RunEnd end) {
    switch (end) {
        case sim::RunEnd::exit:
        case sim::RunEnd::reset:
            return exit_ok;
        case sim::RunEnd::watchdog:
            return exit_watchdog;
        case sim::RunEnd::no_key:
            return exit_no_key;
        case sim::RunEnd::fault:
            return exit_fault;
        case sim::RunEnd::power_loss:
            return exit_power_loss;
    }
    return exit_fault;
}

// --fail-on-error: a run counts as a success when the program returned to DOS
// by itself after a success message or none (/L lists, /I traces), or reset
// the machine after a verified update. An error, the usage screen, an update
// cancelled at the MAC code warning, Ctrl-C or a reset before the
// verification exits 1.
inline bool run_succeeded(const sim::RunOutcome& outcome) {
    if (outcome.end == sim::RunEnd::reset)
        return outcome.reached.value_or("none") == "verified-update";
    if (outcome.end != sim::RunEnd::exit || !outcome.message.empty()) return false;
    return outcome.end_kind == "success" || outcome.end_kind == "none";
}

inline int exit_status_for(const sim::RunOutcome& outcome, bool fail_on_error) {
    const int status = exit_status_for(outcome.end);
    if (status == exit_ok && fail_on_error && !run_succeeded(outcome)) return exit_run_failed;
    return status;
}

inline constexpr const char* exit_status_help =
    "Exit status:\n"
    "  0  the program returned to DOS, or the machine was reset\n"
    "  1  with --fail-on-error: the run ended with an error, the usage screen, an update\n"
    "     cancelled with Esc, Ctrl-C or a reset before a verified update (0 then only for\n"
    "     a success message, /L, /I or a reset after a verified update)\n"
    "  2  usage error: bad option, board, flash file size, tail, keys, or a ROM file\n"
    "     too large for DOS\n"
    "  3  the simulator's watchdog stopped the run\n"
    "  4  the program asked for a key and none was left\n"
    "  5  the machine stopped on a fault\n"
    "  6  a host file could not be read or written\n"
    "  7  the machine lost power (--fault power-loss@N)\n"
    "  8  the run was interrupted: SIGINT, SIGTERM or the plug key (Ctrl-\\ on a\n"
    "     terminal that is the board's keyboard) cut the power; the flash and the\n"
    "     report are written as the cut left them. A second signal ends kovsim at\n"
    "     once, by that signal\n";

}  // namespace kovsim
