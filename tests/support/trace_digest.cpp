#include "trace_digest.h"

#include <algorithm>
#include <cstdio>

namespace kovrom_test {

namespace {

struct Hash {
    uint64_t value = 0xCBF29CE484222325ull;
    void add(uint64_t word) {
        for (int i = 0; i < 8; ++i) {
            value ^= (word >> (8 * i)) & 0xFF;
            value *= 0x100000001B3ull;
        }
    }
};

// What a write of a build's own value is compared as (no bus value is this wide).
constexpr uint32_t build_value = 0xFFFFFFFFu;

constexpr uint16_t refresh_port = 0x61;
constexpr uint32_t refresh_toggle = 0x10;

// A poll loop reads no more places than this (a status byte, port 61h for
// its time bound, a second status byte).
constexpr size_t places_a_poll_reads = 4;

}  // namespace

TraceDigest::TraceDigest(TraceLayout layout, uint64_t text_from, uint64_t text_to)
    : layout_(std::move(layout)), text_from_(text_from), text_to_(text_to) {}

void TraceDigest::cycle(uint64_t, sim::CycleSpace space, bool write, uint32_t address,
                        uint32_t value, unsigned width) {
    const bool memory = space == sim::CycleSpace::memory;
    const auto inside = [address](const TraceStretch& s) {
        return address >= s.first && address < s.end;
    };
    if (memory && inside(layout_.program_segment)) return;
    const Place place{space, address, width};
    for (const TraceStretch& stretch : layout_.build_values)
        if (memory && inside(stretch)) value = build_value;
    if (write) {
        end_reads();
        emit(place, true, value, {});
        return;
    }
    auto open = std::find_if(open_reads_.begin(), open_reads_.end(),
                             [&place](const ReadPlace& read) { return read.place == place; });
    if (open == open_reads_.end()) {
        if (open_reads_.size() == places_a_poll_reads) {
            emit(open_reads_.front().place, false, 0, open_reads_.front().values);
            open_reads_.pop_front();
        }
        open_reads_.push_back({place, {}});
        open = open_reads_.end() - 1;
    }
    // The refresh toggle (port 61h bit 4) is the time itself.
    if (space == sim::CycleSpace::io && address == refresh_port) value &= ~refresh_toggle;
    // Which value a poll sees first depends on time too (a page-write part
    // starts programming a while after its last load): the values are a set.
    std::vector<uint32_t>& values = open->values;
    const auto at = std::lower_bound(values.begin(), values.end(), value);
    if (at == values.end() || *at != value) values.insert(at, value);
}

void TraceDigest::note(uint64_t, const char* text) {
    end_reads();
    emit_note(text);
}

void TraceDigest::finish() {
    end_reads();
}

void TraceDigest::end_reads() {
    for (const ReadPlace& read : open_reads_) emit(read.place, false, 0, read.values);
    open_reads_.clear();
}

bool TraceDigest::keeps_text() const {
    return hashes_.size() >= text_from_ && hashes_.size() < text_to_;
}

void TraceDigest::emit(const Place& place, bool write, uint32_t value,
                       const std::vector<uint32_t>& reads) {
    const bool io = place.space == sim::CycleSpace::io;
    if (keeps_text()) {
        char text[64];
        // As the trace prints them: ports as wide as the access, memory as bytes.
        const int digits = io ? static_cast<int>(place.width * 2) : 2;
        std::snprintf(text, sizeof text, io ? "io  %s %04X " : "mem %s %08X ", write ? "W" : "R",
                      static_cast<unsigned>(place.address));
        std::string entry = text;
        for (uint32_t v : write ? std::vector<uint32_t>{value} : reads) {
            if (v == build_value)
                std::snprintf(text, sizeof text, " (the build's own)");
            else
                std::snprintf(text, sizeof text, " %0*X", digits, static_cast<unsigned>(v));
            entry += text;
        }
        texts_.push_back(entry);
    }
    Hash hash;
    hash.add((uint64_t{io} << 40) | (uint64_t{write} << 36) | (uint64_t{place.width} << 32) |
             place.address);
    if (write) hash.add(value);
    for (uint32_t v : reads) hash.add(v);
    hashes_.push_back(hash.value);
}

void TraceDigest::emit_note(const std::string& text) {
    if (keeps_text()) texts_.push_back("-- " + text);
    Hash hash;
    hash.add(uint64_t{1} << 48);
    for (char c : text) hash.add(static_cast<uint8_t>(c));
    hashes_.push_back(hash.value);
}

}  // namespace kovrom_test
