// Code page 437, the PC's text-mode character set, as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

// The glyph of one screen byte (control codes as their drawn glyphs).
const char* cp437_to_utf8(uint8_t byte);
// Every byte translated by its glyph.
std::string cp437_text_to_utf8(std::string_view bytes);

}  // namespace sim
