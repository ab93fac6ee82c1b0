// A bus trace reduced to what two builds of the utility must agree on, kept
// as one hash per entry so that a whole 512 KiB update (tens of millions of
// cycles) fits in a few megabytes.
//
// An entry is a cycle without its time stamp, or a model's note. Times are
// left out because the two builds spend different processor time between
// cycles. For the same reason a wait's length is not compared: consecutive
// reads of one port or address are one entry, holding the values they saw
// (each change of value for a port, so a delay still counts its refresh
// toggles; the distinct values for memory, where a toggle-bit poll flips
// DQ6 on every read). Memory cycles below A0000h are left out: the
// program's own PSP and the DOS block it copies through are plain RAM,
// which a real processor reaches without any bus model seeing it.
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

namespace kovrom_test {

class TraceDigest {
  public:
    // With `keep_lines`, the raw lines are kept too (a scenario that asked
    // for its trace). Entries with an index in [text_from, text_to) are kept
    // as text, for the lines around a difference.
    explicit TraceDigest(bool keep_lines = false, uint64_t text_from = 0, uint64_t text_to = 0);
    TraceDigest(const TraceDigest&) = delete;
    TraceDigest& operator=(const TraceDigest&) = delete;

    // The sink to hand the bus trace.
    std::ostream& sink() { return stream_; }
    // Ends the last group of reads; call once the run is over.
    void finish();

    const std::vector<uint64_t>& hashes() const { return hashes_; }
    // The kept entries' text, by index from text_from.
    const std::vector<std::string>& texts() const { return texts_; }
    uint64_t text_from() const { return text_from_; }
    std::vector<std::string> take_lines() { return std::move(lines_); }

  private:
    class Buffer : public std::streambuf {
      public:
        explicit Buffer(TraceDigest& owner) : owner_(owner) {}

      protected:
        int_type overflow(int_type c) override;
        std::streamsize xsputn(const char* s, std::streamsize n) override;

      private:
        TraceDigest& owner_;
    };

    void take_line(const std::string& line);
    void end_group();
    void emit(const std::string& entry);

    bool keep_lines_;
    uint64_t text_from_;
    uint64_t text_to_;
    Buffer buffer_{*this};
    std::ostream stream_{&buffer_};
    std::string pending_;
    std::vector<std::string> lines_;
    std::vector<uint64_t> hashes_;
    std::vector<std::string> texts_;
    // The group of reads in progress: "io  R 0061" and its values.
    std::string group_;
    bool group_is_memory_ = false;
    std::vector<std::string> group_values_;
};

}  // namespace kovrom_test
