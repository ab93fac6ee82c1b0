// What the utility said when its run ended: the message its exit printed,
// in the plain form a script can compare, and what kind of end it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kovrom/run/messages.h"
#include "sim/core/run_end.h"

namespace simlink {

// The stored text of a message as one line: line breaks, the blanks around
// them and the error prefix dropped, code page 437 shown as UTF-8.
std::string plain_message_text(kovrom::Message message);

// "success", "error" or "usage".
const char* message_kind(kovrom::Message message);

struct EndMessage {
    std::optional<std::string> text;  // empty when the run printed no message at its end
    std::string kind = "none";
};

// The message a program's console ends with, read from what it wrote
// through DOS: the message the exit prints stands last, so the longest
// message text the console ends with is the one printed. Nothing when no
// outcome, error or usage text ends it.
std::optional<kovrom::Message> message_ending(std::string_view console);

// That message in plain form with its kind; none and "none" when there is
// no such message.
EndMessage end_message_from_console(std::string_view console);

// What the console shows a run had reached when the program reset the
// machine: "verified-update" when "Verify ROM data now..." stands in it
// with no error or usage text after it, "none" otherwise.
std::string reached_before_reset(std::string_view console);

// Whether the console ends with the warning of an image without a MAC code
// and nothing after it: the program returned to DOS at the warning, which
// only Esc does.
bool cancelled_at_warning(std::string_view console);

// Fills the outcome's end message and kind that way when the program
// returned to DOS, the kind "cancelled" for an update the user cancelled at
// the warning; a reset or a stop printed nothing at the end, and a reset
// gets what the run had reached instead. Both builds' runners take them so.
void take_end_message_from_console(sim::RunOutcome& outcome, std::string_view console);

// The plain text of the message the core has pending now: the host build's
// runner reads it after a stop for the report's before-stop, which a .COM
// run leaves null.
std::string pending_message_text();

}  // namespace simlink
