// The program's console shown live in a UTF-8 terminal: code page 437 glyphs
// for the bytes the PC draws, and the terminal's own line handling for the
// control bytes the video BIOS acts on, so each line looks as on the PC.
#pragma once

#include <cstdint>
#include <ostream>

namespace kovsim {

// Writes one console byte and flushes, so progress marks show as they come.
void show_console_byte(std::ostream& out, uint8_t byte);

}  // namespace kovsim
