// kovsim's exit statuses: 0 when the program returned to DOS or reset the
// machine, one status for each way the simulator stops a run, and one each
// for refused command lines and for host errors.
#pragma once

#include "sim/run_end.h"

namespace kovsim {

enum ExitStatus : int {
    exit_ok = 0,          // the program returned to DOS, or the machine was reset
    exit_usage = 2,       // refused command line, board, flash file, tail or keys
    exit_watchdog = 3,    // the run used up its time or step budget
    exit_no_key = 4,      // the program waited for a key with none left
    exit_fault = 5,       // the machine stopped on a fault
    exit_host_error = 6,  // a host file could not be read or written
    exit_power_loss = 7,  // the machine lost power (an injected power-loss fault)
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

inline constexpr const char* exit_status_help =
    "Exit status:\n"
    "  0  the program returned to DOS, or the machine was reset\n"
    "  2  usage error: bad option, board, flash file size, tail or keys\n"
    "  3  the simulator's watchdog stopped the run\n"
    "  4  the program asked for a key and none was left\n"
    "  5  the machine stopped on a fault\n"
    "  6  a host file could not be read or written\n"
    "  7  the machine lost power (--fault power-loss@N)\n";

}  // namespace kovsim
