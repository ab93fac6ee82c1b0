// Text and numbers through DOS character and string output.
#include "kovrom/run/console.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

void print_text(const char* text) {
    machine::dos_print_string(text);
}

void print_message(Message message) {
    print_text(message_text(message));
}

void print_char(char c) {
    machine::dos_print_char(c);
}

void new_line() {
    print_char('\r');
    print_char('\n');
}

namespace {

void print_hex_digit(uint8_t nibble) {
    print_char(static_cast<char>(nibble < 10 ? '0' + nibble : 'A' + nibble - 10));
}

}  // namespace

void print_hex8(uint8_t value) {
    print_hex_digit(static_cast<uint8_t>(value >> 4));
    print_hex_digit(static_cast<uint8_t>(value & 0xF));
}

void print_hex8_blank(uint8_t value) {
    print_hex8(value);
    print_char(' ');
}

void print_hex16_blank(uint16_t value) {
    print_hex8(static_cast<uint8_t>(value >> 8));
    print_hex8(static_cast<uint8_t>(value));
    print_char(' ');
}

void print_hex32_h(uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) print_hex8(static_cast<uint8_t>(value >> shift));
    print_char('H');
}

// DOS string output stops at "$": the name's NUL is replaced by one for the
// call, so a "$" typed in the name ends the display early, as DOS does.
void print_file_name() {
    char* name = run.rom_file.file_name;
    uint8_t end = 0;
    while (end < max_file_name_length && name[end] != '\0') ++end;
    name[end] = '$';
    print_text(name);
    name[end] = '\0';
}

void set_cursor(uint8_t row, uint8_t column) {
    machine::bios_set_cursor(row, column);
}

}  // namespace kovrom
