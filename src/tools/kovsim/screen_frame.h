// One picture of the 80x25 text screen for a terminal: code page 437 glyphs
// in UTF-8 and, when colours are wanted, each cell's attribute as the
// terminal's colours (CGA order turned into ANSI order, bit 3 bright, bit 7
// blink). The PC's usual light grey on black is the terminal's own colours.
#pragma once

#include <string>

#include "sim/devices/text_screen.h"

namespace kovsim {

// `rows` lines from the top of the screen, each clipped to `columns` cells,
// cleared to its end, and parted by CR LF; no line break after the last, so
// the cursor stays on the picture's last line.
std::string screen_frame(const sim::TextScreen& screen, bool colours, unsigned rows,
                         unsigned columns);

}  // namespace kovsim
