/*
 * Keeps the text page as character and attribute byte pairs and moves a cursor over it. Teletype
 * output writes characters and scrolls through new_line, while the dump functions read the same
 * cells back as text.
 */
#include "sim/devices/text_screen.h"

#include <cstring>

#include "sim/devices/cp437.h"

namespace sim {

TextScreen::TextScreen() : memory_(memory_size) {
    set_mode3();
}

void TextScreen::set_mode3() {
    for (uint32_t i = 0; i < memory_size; i += 2) {
        memory_[i] = ' ';
        memory_[i + 1] = blank_attribute;
    }
    cursor_row_ = 0;
    cursor_column_ = 0;
}

void TextScreen::set_cursor(uint8_t row, uint8_t column) {
    // The BIOS stores any position; teletype output brings it back on screen.
    cursor_row_ = row;
    cursor_column_ = column;
}

void TextScreen::new_line() {
    // Only the last row scrolls. The 24 lower lines of 160 bytes move up over their neighbours,
    // and the overlap calls for memmove. The freed line also gets the blank attribute.
    if (cursor_row_ + 1u < rows) {
        ++cursor_row_;
        return;
    }
    cursor_row_ = rows - 1;
    const size_t line = columns * 2;
    std::memmove(memory_.data(), memory_.data() + line, line * (rows - 1));
    for (size_t i = line * (rows - 1); i < line * rows; i += 2) {
        memory_[i] = ' ';
        memory_[i + 1] = blank_attribute;
    }
}

void TextScreen::teletype(uint8_t byte) {
    // Clamping comes first because set_cursor accepts any byte: row 255, column 255 would give
    // offset 41310, past the 32768 bytes of memory.
    if (cursor_row_ >= rows) cursor_row_ = rows - 1;
    if (cursor_column_ >= columns) cursor_column_ = columns - 1;
    switch (byte) {
        case 0x07:
            return;
        case 0x08:
            if (cursor_column_ > 0) --cursor_column_;
            return;
        case 0x0A:
            new_line();
            return;
        case 0x0D:
            cursor_column_ = 0;
            return;
        default:
            break;
    }
    memory_[(cursor_row_ * columns + cursor_column_) * 2] = byte;
    // The wrap happens at once, so a character drawn at row 24, column 79 scrolls the screen
    // immediately.
    if (++cursor_column_ == columns) {
        cursor_column_ = 0;
        new_line();
    }
}

std::vector<std::string> TextScreen::lines_utf8() const {
    std::vector<std::string> lines;
    lines.reserve(rows);
    for (unsigned row = 0; row < rows; ++row) {
        // Zero bytes count as blanks at the end of a line only; earlier ones are converted like
        // other characters.
        unsigned end = columns;
        while (end > 0 && (character(row, end - 1) == ' ' || character(row, end - 1) == 0)) --end;
        std::string line;
        for (unsigned column = 0; column < end; ++column)
            line += cp437_to_utf8(character(row, column));
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string TextScreen::dump_utf8() const {
    std::string text;
    for (const std::string& line : lines_utf8()) text += line + '\n';
    return text;
}

}  // namespace sim
