// Console output: fixed texts through DOS, numbers in upper-case
// hexadecimal and the cursor. Direct screen writes are in text_screen.h, the
// flash part lines in flash_part_lines.h.
#pragma once

#include <stdint.h>

#include "kovrom/run/messages.h"

namespace kovrom {

// Prints `text` up to its "$" (DOS string output); the "$" is not shown.
void print_text(const char* text);
void print_message(Message message);
void print_char(char c);
void new_line();  // CR, LF

void print_hex8(uint8_t value);          // two digits
void print_hex8_blank(uint8_t value);    // two digits and a blank
void print_hex16_blank(uint16_t value);  // four digits, high byte first, and a blank
void print_hex32_h(uint32_t value);      // eight digits and "H"

// Prints the ROM file name as typed, up to a "$" in it.
void print_file_name();

// Cursor of display page 0.
void set_cursor(uint8_t row, uint8_t column);

}  // namespace kovrom
