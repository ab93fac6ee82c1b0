// Text from the input (a file name, a board name, a message) put into HTML or
// XML: every character that markup gives a meaning to is escaped, and bytes
// that cannot stand in an XML 1.0 document (control characters, broken
// UTF-8) become U+FFFD, so no input can break the page or the JUnit file.
#pragma once

#include <string>
#include <string_view>

namespace kovpreflight {

// For element text and for attribute values in double or single quotes.
std::string markup_escaped(std::string_view text);

}  // namespace kovpreflight
