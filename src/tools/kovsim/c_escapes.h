// Key strings for the DOS key queue, written with C-style escapes so that
// Enter, Esc and any other byte can be given on a command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kovsim {

// \r \n \t \a \b \e \f \v \\ \' \" \? \0, \xHH (one or two hex digits) and
// \NNN (one to three octal digits); any other byte stands for itself.
// Nothing when an escape is malformed.
std::optional<std::string> decode_c_escapes(std::string_view text);

}  // namespace kovsim
