// The 80x25 colour text screen as lines of UTF-8 text, the form kovsim
// writes with --screen: one line per row, trailing blanks trimmed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dostest {

// From a dump of B800:0000-0F9F (character and attribute bytes per cell).
// Empty when the dump does not hold exactly 80x25 cells.
std::vector<std::string> screen_lines_from_dump(std::string_view cells);

// From a text file of lines ("\n" after each, or after all but the last).
std::vector<std::string> screen_lines_from_text(std::string_view text);

}  // namespace dostest
