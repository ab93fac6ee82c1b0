// What the utility said when its run ended: the message its exit printed,
// in the plain form a script can compare, and what kind of end it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "kovrom/driver/messages.h"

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

// Read from the core's run state after a run.
EndMessage end_message_of_run();

// The plain text of the message the core has pending now.
std::string pending_message_text();

}  // namespace simlink
