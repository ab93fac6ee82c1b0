/*
 * Formats bus cycles and notes as text for the trace's sink. write_line relies on its caller
 * having tested the sink, while note makes its own test because an observer may be set without
 * one.
 */
#include "sim/core/bus_trace.h"

#include <cstdio>

namespace sim {

namespace {

// "      12.345 us" : virtual time in microseconds with nanosecond digits.
int format_time(char* out, size_t size, uint64_t now_ns) {
    // The remainder is padded to three digits, so 12005 ns gives 12.005 and not 12.5.
    return std::snprintf(out, size, "%12llu.%03u us",
                         static_cast<unsigned long long>(now_ns / 1000),
                         static_cast<unsigned>(now_ns % 1000));
}

}  // namespace

// Port values are padded to two digits a byte: 0xD1 prints as D1 for width 1 and 00D1 for width 2.
// A memory cycle shows one byte whatever the width.
void BusTrace::write_line(uint64_t now_ns, CycleSpace space, bool write, uint32_t address,
                          uint32_t value, unsigned width) {
    char line[96];
    int n = format_time(line, sizeof line, now_ns);
    const char* where = space == CycleSpace::io ? "io " : "mem";
    const char* dir = write ? "W" : "R";
    if (space == CycleSpace::io)
        n += std::snprintf(line + n, sizeof line - n, "  %s %s %04X  %0*X\n", where, dir,
                           static_cast<unsigned>(address), static_cast<int>(width * 2),
                           static_cast<unsigned>(value));
    else
        n += std::snprintf(line + n, sizeof line - n, "  %s %s %08X  %02X\n", where, dir,
                           static_cast<unsigned>(address), static_cast<unsigned>(value & 0xFF));
    sink_->write(line, n);
}

void BusTrace::note(uint64_t now_ns, const char* text) {
    if (observer_) observer_->note(now_ns, text);
    if (!sink_) return;
    char stamp[32];
    int n = format_time(stamp, sizeof stamp, now_ns);
    sink_->write(stamp, n);
    *sink_ << "  -- " << text << '\n';
}

}  // namespace sim
