// A bus trace reduced to what two builds of the utility must agree on, taken
// from the cycles unformatted and kept as one hash per entry, so that a whole
// 512 KiB update (tens of millions of cycles) costs little time and a few
// megabytes.
//
// An entry is a write without its time stamp, a model's note, or the reads
// of one place. Times are left out because the two builds spend different
// processor time between cycles, and for the same reason a wait's length is
// not compared either: a poll loop reads the same few places (a status byte
// and port 61h, say) as often as the time allows. So between two writes or
// notes, reads of a place that was read within the last few places read
// join that place's entry, which holds the distinct values it gave; the
// refresh toggle bit of port 61h, which is the time itself, is left out.
// Cycles in the program's own segment are left out: where its variables and
// buffers lie is each build's own layout, and KOVROM.COM reaches them as
// plain memory that no bus model sees, where the host build's machine layer
// makes cycles of some of them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "sim/core/bus_trace.h"

namespace kovrom_test {

// A stretch of physical addresses [first, end).
struct TraceStretch {
    uint32_t first, end;
};

// What of a trace is the build's own.
struct TraceLayout {
    TraceStretch program_segment{0, 0};  // cycles here are left out
    // Where values belong to the build, not to the run: there a write, and
    // a read of what a write left, count by their address alone.
    std::vector<TraceStretch> build_values;
};

class TraceDigest : public sim::CycleObserver {
  public:
    // Entries with an index in [text_from, text_to) are also kept as text,
    // for the lines around a difference.
    explicit TraceDigest(TraceLayout layout = {}, uint64_t text_from = 0, uint64_t text_to = 0);

    void cycle(uint64_t now_ns, sim::CycleSpace space, bool write, uint32_t address, uint32_t value,
               unsigned width) override;
    void note(uint64_t now_ns, const char* text) override;
    // Ends the last reads; call once the run is over.
    void finish();

    const std::vector<uint64_t>& hashes() const { return hashes_; }
    // The kept entries' text, by index from text_from.
    const std::vector<std::string>& texts() const { return texts_; }

  private:
    struct Place {
        sim::CycleSpace space;
        uint32_t address;
        unsigned width;
        bool operator==(const Place&) const = default;
    };

    struct ReadPlace {
        Place place;
        std::vector<uint32_t> values;  // distinct, in ascending order
    };

    // Emits the places still open for reads, in the order first read.
    void end_reads();
    // An entry: a write (`reads` empty, `value` set), a place's reads, or a note.
    void emit(const Place& place, bool write, uint32_t value, const std::vector<uint32_t>& reads);
    void emit_note(const std::string& text);
    bool keeps_text() const;

    TraceLayout layout_;
    uint64_t text_from_;
    uint64_t text_to_;
    std::vector<uint64_t> hashes_;
    std::vector<std::string> texts_;
    std::deque<ReadPlace> open_reads_;
};

}  // namespace kovrom_test
