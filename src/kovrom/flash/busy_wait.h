// Bounds for the waits on a busy flash part. The real program runs these
// waits with interrupts off, so the bound is counted in level changes of
// the refresh toggle (port 61h bit 4, every 15.085 us whatever the
// processor's speed), sampled every few polls of the part.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint32_t refresh_period_ns = 15085;

// Level changes that last at least `ns`: counting starts at the wait's first
// read of the toggle, and the first change can come right after it, so n
// changes take at least n - 1 periods.
constexpr uint32_t toggles_lasting(uint64_t ns) {
    return static_cast<uint32_t>((ns + refresh_period_ns - 1) / refresh_period_ns) + 1;
}

// The longest typical erase of a listed part (a 64 KiB sector or block of a
// 5 V part, or a firmware-hub block) is about 1 s: 30 s leaves a wide margin
// over every datasheet maximum.
inline constexpr uint32_t erase_wait_toggles = toggles_lasting(30'000'000'000ull);
// The longest typical program operation, a page write, ends within 10 ms;
// a byte takes 7 to 35 us. One second is a hundred times the page write.
inline constexpr uint32_t program_wait_toggles = toggles_lasting(1'000'000'000ull);

static_assert((erase_wait_toggles - 1) * uint64_t{refresh_period_ns} >= 30'000'000'000ull);
static_assert((program_wait_toggles - 1) * uint64_t{refresh_period_ns} >= 1'000'000'000ull);

// Polls to one read of the toggle while it works. The reads must stay less
// than a level apart, or level changes go uncounted and the wait runs long
// (never short). Three toggle-bit polls (two flash reads each) and the port
// read stay under a level with flash cycles up to 2 us and a 1 us port cycle
// (an ISA ROM cycle takes about 0.75 us, an LPC one 0.55 us), or up to
// 1.65 us with a 3 us port cycle.
inline constexpr uint32_t toggle_polls_per_read = 3;
// A status poll is a command write, an I/O pause and a read: with 3 us port
// cycles it takes over 6 us, and two of them with the port read would pass
// a level. It reads the toggle every time.
inline constexpr uint32_t status_polls_per_read = 1;

// On a board whose refresh toggle is stuck (found so by a delay or by this
// wait), every this many polls count as one level change. Each of these
// polls reads the port as well: a poll is then at least a port read and a
// flash read, or a command write with its delay, over 2 us on any ISA or LPC
// bus, so the bound in time is never shorter than meant.
inline constexpr uint32_t stuck_polls_per_toggle = 8;

class BusyWaitBound {
  public:
    BusyWaitBound(uint32_t toggles, uint32_t polls_per_read);
    // Call once per poll of the part; true once the bound has passed.
    bool expired();

  private:
    void read_toggle();
    void count_toggle();

    uint32_t toggles_left_;
    // A backstop: reads of the toggle more than a level apart miss level
    // changes, so the number of polls is bounded as well, far above what a
    // fast poll makes in the same time.
    uint32_t polls_left_;
    uint32_t polls_per_read_;
    uint32_t polls_since_read_;
    // Reads of the toggle since the level last changed, or, once the toggle
    // is stuck, polls since the last level change counted in its place.
    uint32_t same_level_count_;
    uint8_t level_;
};

}  // namespace kovrom
