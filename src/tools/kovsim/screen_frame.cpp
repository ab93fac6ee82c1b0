/*
 * Builds the picture as one string. Each row loses its trailing blanks, gets a colour code from
 * sgr only where the attribute changes, and is then cleared to its end, which wipes what an
 * earlier, longer row left on the terminal.
 */
#include "screen_frame.h"

#include <cstdint>

#include "sim/devices/cp437.h"

namespace kovsim {

namespace {

// The CGA's colour numbers (blue is bit 0, red bit 2) in ANSI's (red bit 0).
constexpr uint8_t ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

std::string sgr(uint8_t attribute) {
    if (attribute == sim::TextScreen::blank_attribute) return "\x1b[0m";
    const unsigned foreground = attribute & 0x0F;
    const unsigned background = (attribute >> 4) & 0x07;
    std::string code = "\x1b[0;";
    // Attribute 1Eh has foreground 14 and background 1: 90 + 3 and 40 + 4 give "\x1b[0;93;44m".
    // The leading 0 drops a blink left from the cell before.
    code += std::to_string((foreground & 8 ? 90 : 30) + ansi_colour[foreground & 7]);
    code += ';';
    code += std::to_string(40 + ansi_colour[background]);
    if (attribute & 0x80) code += ";5";
    return code + 'm';
}

bool blank(const sim::TextScreen& screen, unsigned row, unsigned column, bool colours) {
    const uint8_t c = screen.character(row, column);
    if (c != ' ' && c != 0) return false;
    // A blank on a coloured background is still seen.
    return !colours || (screen.attribute(row, column) & 0xF0) == 0;
}

}  // namespace

std::string screen_frame(const sim::TextScreen& screen, bool colours, unsigned rows,
                         unsigned columns) {
    if (rows > sim::TextScreen::rows) rows = sim::TextScreen::rows;
    if (columns > sim::TextScreen::columns) columns = sim::TextScreen::columns;
    std::string frame;
    for (unsigned row = 0; row < rows; ++row) {
        unsigned end = columns;
        while (end > 0 && blank(screen, row, end - 1, colours)) --end;
        // An int that starts at the terminal's own colours, as each row ends in them.
        int shown = sim::TextScreen::blank_attribute;
        for (unsigned column = 0; column < end; ++column) {
            const uint8_t attribute = screen.attribute(row, column);
            if (colours && attribute != shown) {
                frame += sgr(attribute);
                shown = attribute;
            }
            frame += sim::cp437_to_utf8(screen.character(row, column));
        }
        // Must precede the clearing code, since many terminals clear with the current background
        // colour.
        if (shown != sim::TextScreen::blank_attribute) frame += "\x1b[0m";
        frame += "\x1b[K";
        if (row + 1 < rows) frame += "\r\n";
    }
    return frame;
}

}  // namespace kovsim
