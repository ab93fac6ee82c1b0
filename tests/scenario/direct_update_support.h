// Shared set-up of the whole-run direct update tests: a board with a chosen
// part, power-on contents with a blank stretch at the bottom and every other
// 4 KiB unit holding data, and an image file unlike them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"
#include "support/scenario.h"

namespace direct_update_test {

inline constexpr uint32_t unit_size = 0x1000;
// The bottom 64 KiB is blank at power-on: no erase command may reach it.
inline constexpr uint32_t blank_bottom = 0x10000;

inline const std::string verify_line = "\r     Verify ROM data now...";
inline const std::string flash_complete =
    "\r     Flash Complete ....." + std::string(14, ' ') + "\n\r";

// What the verify prints at its first difference, at `address`: the number
// of bytes of its 8 KiB chunk that follow, in four hexadecimal digits and a
// blank.
inline std::string verify_count_at(uint32_t address) {
    constexpr uint32_t chunk = 0x2000;
    const uint32_t after = chunk - 1 - address % chunk;
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4) text += digits[(after >> shift) & 0xF];
    return text + " ";
}

inline std::vector<uint8_t> image_for(uint32_t size, uint32_t seed = 1) {
    std::vector<uint8_t> bytes(size);
    uint32_t x = seed * 2654435761u + 12345;
    for (uint32_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345;
        bytes[i] = static_cast<uint8_t>(x >> 16);
    }
    return bytes;
}

// The board's own contents (the firmware's bytes, its size code among them)
// with the bottom 64 KiB erased and no other unit blank.
inline std::vector<uint8_t> power_on_contents(const sim::Board& board) {
    std::vector<uint8_t> flash = board.flash_image;
    std::fill(flash.begin(), flash.begin() + blank_bottom, 0xFF);
    for (uint32_t u = blank_bottom; u < flash.size(); u += unit_size) {
        bool blank = true;
        for (uint32_t i = 0; i < unit_size && blank; ++i) blank = flash[u + i] == 0xFF;
        if (blank) flash[u + 0x10] = 0x00;
    }
    return flash;
}

// A direct update (O option) of `model` on `board` with the image file
// BIOS.ROM, extra options after it.
inline kovrom_test::Scenario update_of(const std::string& model, const std::string& board,
                                       const std::vector<uint8_t>& image,
                                       const std::vector<std::string>& options = {}) {
    kovrom_test::Scenario s;
    s.board_profile = sim::load_board(board);
    sim::set_board_part(*s.board_profile, model);
    s.flash = power_on_contents(*s.board_profile);
    s.words = {"BIOS.ROM", "/O"};
    s.words.insert(s.words.end(), options.begin(), options.end());
    s.files["BIOS.ROM"] = std::string(image.begin(), image.end());
    return s;
}

inline bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace direct_update_test
