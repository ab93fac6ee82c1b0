// Bus trace lines read back into the cycles they record (the line format is
// sim/core/bus_trace.h's), for tests that check what reached the bus.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/bus_trace.h"

namespace kovrom_test {

struct TracedCycle {
    uint64_t at_ns;
    sim::CycleSpace space;
    bool write;
    uint32_t address;  // port or physical address
    uint32_t value;
};

// The cycle a time-stamped trace line records; nothing for a note.
std::optional<TracedCycle> parse_trace_line(const std::string& line);

// The cycles of a trace, in order, its notes left out.
std::vector<TracedCycle> traced_cycles(const std::vector<std::string>& lines);
std::vector<TracedCycle> traced_cycles(const std::string& text);

// Each line of a trace without its time stamp ("io  W 0CF8  80003840"), for
// comparing cycles as text.
std::vector<std::string> untimed_trace_lines(const std::string& text);

}  // namespace kovrom_test
