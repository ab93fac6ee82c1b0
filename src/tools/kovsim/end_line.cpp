#include "end_line.h"

#include <cstdio>

namespace kovsim {

namespace {

std::string seconds(uint64_t simulated_us) {
    char text[32];
    // Below one second the time is shown in milliseconds: 1500 gives "1.5 ms simulated", and
    // 2500000 gives "2.50 s simulated".
    if (simulated_us < 1'000'000)
        std::snprintf(text, sizeof text, "%.1f ms simulated",
                      static_cast<double>(simulated_us) / 1e3);
    else
        std::snprintf(text, sizeof text, "%.2f s simulated",
                      static_cast<double>(simulated_us) / 1e6);
    return text;
}

std::string what_was_said(const sim::RunOutcome& outcome) {
    // The lists and the identification trace end with no message on either
    // build; the return code is all the program said.
    if (!outcome.end_message)
        return "no message (returned to DOS with code " + std::to_string(outcome.return_code) + ")";
    // The usage screen is 20 lines long; its name says enough here.
    if (outcome.end_kind == "usage") return "the usage screen (usage)";
    return "\"" + *outcome.end_message + "\" (" + outcome.end_kind + ")";
}

// What the run had done before the program reset the machine, in the
// report's words.
std::string reached_before_reset(const sim::RunOutcome& outcome, bool cmos_cleared) {
    // A run with no recorded stage still says "none", so the parenthesis is never empty.
    std::string text = " (reached: " + outcome.reached.value_or("none");
    if (cmos_cleared) text += "; CMOS settings cleared";
    return text + ")";
}

}  // namespace

std::string end_line(const sim::RunOutcome& outcome, uint64_t simulated_us,
                     const std::string& flash_file, bool cmos_cleared, bool reset_failed) {
    const std::string after = " after " + seconds(simulated_us);
    std::string line = "kovsim: ";
    switch (outcome.end) {
        case sim::RunEnd::exit:
            if (outcome.end_kind == "cancelled")
                line += "the update was cancelled with Esc at the MAC code warning" + after;
            else
                line += "ended with " + what_was_said(outcome) + after;
            // DOS ended it (a break, with the command interpreter's handler).
            if (!outcome.message.empty()) line += ": " + outcome.message;
            break;
        case sim::RunEnd::reset:
            line += "the program reset the machine" + reached_before_reset(outcome, cmos_cleared) +
                    after;
            break;
        case sim::RunEnd::watchdog:
            line += "stopped by the watchdog" + after + ": " + outcome.message;
            break;
        case sim::RunEnd::no_key:
            line += "stopped" + after + ": " + outcome.message;
            break;
        case sim::RunEnd::fault:
            line += "stopped on a fault" + after + ": " + outcome.message;
            break;
        case sim::RunEnd::power_loss:
            line += "the machine lost power" + after + " (" + outcome.message + ")";
            break;
    }
    if (reset_failed && outcome.end != sim::RunEnd::reset)
        line += "; the reset the program asked for did not happen";
    if (!flash_file.empty()) line += "; flash written back to " + flash_file;
    return line;
}

}  // namespace kovsim
