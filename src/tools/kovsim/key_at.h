// --key-at WHEN:KEYS: keys a person presses during the run. WHEN is
// cycle=N (once the bus cycle count reaches N) or output=N (once the program
// has written N console bytes, as one presses a key on seeing the screen);
// KEYS are C-escaped bytes as for --keys, or the word ctrl-break.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/dos/key_queue.h"

namespace kovsim {

// The keys of one --key-at, or why the text is not one.
std::variant<std::vector<sim::TypedKey>, std::string> parse_key_at(std::string_view text);

}  // namespace kovsim
