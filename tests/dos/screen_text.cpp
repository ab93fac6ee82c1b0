/*
 * Brings a raw video memory dump and a text file to one form, UTF-8 lines without trailing spaces,
 * so that the two can be compared directly.
 */
#include "screen_text.h"

#include "sim/devices/cp437.h"

namespace dostest {

namespace {
constexpr size_t kColumns = 80;
constexpr size_t kRows = 25;

void trim_trailing_blanks(std::string& line) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
}
}  // namespace

std::vector<std::string> screen_lines_from_dump(std::string_view cells) {
    // 80 * 25 cells of two bytes make 4000 bytes; this check keeps the indexing below in bounds.
    if (cells.size() != kColumns * kRows * 2) return {};
    std::vector<std::string> lines;
    for (size_t row = 0; row < kRows; ++row) {
        std::string line;
        for (size_t column = 0; column < kColumns; ++column)
            line += sim::cp437_to_utf8(static_cast<uint8_t>(cells[(row * kColumns + column) * 2]));
        trim_trailing_blanks(line);
        lines.push_back(line);
    }
    return lines;
}

std::vector<std::string> screen_lines_from_text(std::string_view text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        trim_trailing_blanks(line);
        lines.push_back(line);
        // Steps over the line break, so a final one adds no empty line: "A\n" gives one line.
        start = end + 1;
    }
    return lines;
}

}  // namespace dostest
