/*
 * Turns trace text back into cycle records or into comparable text: both traced_cycles forms go
 * through parse_trace_line, which drops whatever isn't a cycle, while untimed_trace_lines only
 * cuts the stamps and so keeps notes.
 */
#include "trace_lines.h"

#include <cstdio>
#include <cstring>
#include <sstream>

namespace kovrom_test {

std::optional<TracedCycle> parse_trace_line(const std::string& line) {
    unsigned long long us = 0;
    unsigned ns = 0, address = 0, value = 0;
    char space[4] = {}, dir = 0;
    // "    1234.567 us  io  W 0064  D1" or "... us  mem R FFFC5555  AA"; a
    // note ("... us  -- text") has no space or direction.
    if (std::sscanf(line.c_str(), "%llu.%3u us %3s %c %x %x", &us, &ns, space, &dir, &address,
                    &value) != 6)
        return std::nullopt;
    const bool io = std::strcmp(space, "io") == 0;
    // A note's text can satisfy all six conversions, as "-- R 12 34" does, so the space name must
    // be checked too.
    if ((!io && std::strcmp(space, "mem") != 0) || (dir != 'R' && dir != 'W')) return std::nullopt;
    // 1234.567 scans as 1234 and 567, giving 1234567 ns; this relies on exactly three fraction
    // digits.
    return TracedCycle{us * 1000 + ns, io ? sim::CycleSpace::io : sim::CycleSpace::memory,
                       dir == 'W', address, value};
}

std::vector<TracedCycle> traced_cycles(const std::vector<std::string>& lines) {
    std::vector<TracedCycle> cycles;
    for (const std::string& line : lines)
        if (const auto cycle = parse_trace_line(line)) cycles.push_back(*cycle);
    return cycles;
}

std::vector<TracedCycle> traced_cycles(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return traced_cycles(lines);
}

std::vector<std::string> untimed_trace_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        const auto at = line.find(" us  ");
        // The 5 is the length of " us  "; a line without that mark stays whole.
        lines.push_back(at == std::string::npos ? line : line.substr(at + 5));
    }
    return lines;
}

}  // namespace kovrom_test
