// Text from the input (a file name, a board name, a message) put into XML,
// SVG or HTML: every character that markup gives a meaning to is escaped,
// and bytes that cannot stand in an XML 1.0 document (control characters,
// broken UTF-8, surrogates, U+FFFE and U+FFFF) become U+FFFD, so no input
// can break a JUnit file, a picture or a page.
#pragma once

#include <string>
#include <string_view>

namespace kovtools {

// For element text, or (`in_attribute`) for an attribute value in double or
// single quotes, where tab, line feed and carriage return are written as
// references: a parser would turn them into blanks.
std::string xml_escaped(std::string_view text, bool in_attribute);

}  // namespace kovtools
