// The colour text screen: 80x25 cells of character and attribute at B8000h
// (32 KiB of video memory, page 0 shown), the page-0 cursor, teletype output
// as the video BIOS does it, and mode 3.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/core/bus_device.h"

namespace sim {

class TextScreen : public MemoryDevice {
  public:
    static constexpr uint32_t base = 0xB8000;
    static constexpr uint32_t memory_size = 0x8000;
    static constexpr unsigned columns = 80;
    static constexpr unsigned rows = 25;
    static constexpr uint8_t blank_attribute = 0x07;

    TextScreen();

    uint8_t mem_read(uint32_t address) override { return memory_[address - base]; }
    void mem_write(uint32_t address, uint8_t value) override { memory_[address - base] = value; }

    // Mode 3: every cell blank on light grey, cursor at the top left. That
    // is the whole state of a new screen, so a machine powered on again
    // starts its screen here.
    void set_mode3();
    void set_cursor(uint8_t row, uint8_t column);
    uint8_t cursor_row() const { return cursor_row_; }
    uint8_t cursor_column() const { return cursor_column_; }

    // One byte of teletype output: BEL sounds (nothing shown), BS moves left,
    // LF moves down, CR to column 0; any other byte is drawn with the cell's
    // attribute kept. Past column 79 the line wraps; below row 24 the screen
    // scrolls up one line.
    void teletype(uint8_t byte);

    uint8_t character(unsigned row, unsigned column) const {
        return memory_[(row * columns + column) * 2];
    }
    uint8_t attribute(unsigned row, unsigned column) const {
        return memory_[(row * columns + column) * 2 + 1];
    }

    // The 25 lines in UTF-8 (code page 437 glyphs), trailing blanks trimmed.
    std::vector<std::string> lines_utf8() const;
    // The same lines, each ended by a line feed.
    std::string dump_utf8() const;

  private:
    void new_line();
    std::vector<uint8_t> memory_;
    uint8_t cursor_row_ = 0;
    uint8_t cursor_column_ = 0;
};

}  // namespace sim
