// Console output: fixed texts through DOS, numbers in upper-case
// hexadecimal, the cursor and direct writes into the colour text screen.
#pragma once

#include <stdint.h>

#include "kovrom/driver/messages.h"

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

// Writes the NUL-terminated `text` with `attribute` into the screen cells
// from the cursor on, then puts the cursor behind it. The text stays on the
// cursor's row: characters that would pass column 79 are not written, and
// the cursor stops at column 79.
void write_text_attr(const char* text, uint8_t attribute);

// "Flash Part Vendor : " on a new line and the name of the part whose
// identification word (device code high, manufacturer code low) is `id`.
void print_flash_part_vendor(uint16_t id);

// With the I option, one trace line of an identification read: the probe's
// selector and the word it read; prints nothing otherwise.
void print_probe_trace(uint16_t selector, uint16_t id);

}  // namespace kovrom
