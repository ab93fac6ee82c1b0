// Direct writes of character and attribute cells into the colour text
// screen at segment B800h: 80 columns of 2-byte cells per row.
#include "kovrom/run/text_screen.h"

#include "kovrom/machine.h"
#include "kovrom/run/console.h"

namespace kovrom {
namespace {

constexpr uint16_t text_screen_segment = 0xB800;
constexpr uint8_t screen_columns = 80;
constexpr uint8_t screen_rows = 25;

}  // namespace

void write_text_attr(const char* text, uint8_t attribute) {
    if (text[0] == '\0') return;
    uint8_t row = 0;
    uint8_t column = 0;
    machine::bios_get_cursor(&row, &column);
    if (row >= screen_rows || column >= screen_columns) return;
    uint16_t cell = static_cast<uint16_t>(row * screen_columns * 2 + column * 2);
    uint8_t written = 0;
    while (text[written] != '\0' && column + written < screen_columns) {
        machine::far_write8(text_screen_segment, cell, static_cast<uint8_t>(text[written]));
        machine::far_write8(text_screen_segment, static_cast<uint16_t>(cell + 1), attribute);
        cell = static_cast<uint16_t>(cell + 2);
        ++written;
    }
    uint8_t end_column = static_cast<uint8_t>(column + written);
    if (end_column >= screen_columns) end_column = screen_columns - 1;
    set_cursor(row, end_column);
}

}  // namespace kovrom
