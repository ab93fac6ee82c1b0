// Bounds for the waits on a busy flash part. The real program runs these
// waits with interrupts off, so the bound is counted in level changes of
// the refresh toggle (port 61h bit 4, every 15.085 us whatever the
// processor's speed), sampled once per poll of the part.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint32_t refresh_toggles_per_second = 66291;

// The longest typical erase of a listed part (a 64 KiB sector or block of a
// 5 V part, or a firmware-hub block) is about 1 s: 30 s leaves a wide margin
// over every datasheet maximum.
inline constexpr uint32_t erase_wait_toggles = 30 * refresh_toggles_per_second;
// The longest typical program operation, a page write, ends within 10 ms;
// a byte takes 7 to 35 us. One second is a hundred times the page write.
inline constexpr uint32_t program_wait_toggles = refresh_toggles_per_second;

// On a board whose refresh toggle is stuck (found so by a delay or by this
// wait), every this many polls count as one level change: a poll is at least
// a port read and a flash read, or a command write with its delay, over 2 us
// on any ISA or LPC bus, so the bound in time is never shorter than meant.
inline constexpr uint32_t stuck_polls_per_toggle = 8;

class BusyWaitBound {
  public:
    explicit BusyWaitBound(uint32_t toggles);
    // Call once per poll of the part; true once the bound has passed.
    bool expired();

  private:
    void count_toggle();

    uint32_t toggles_left_;
    // A backstop: a poll slower than two toggle periods can miss level
    // changes, so the number of polls is bounded as well, far above what a
    // fast poll makes in the same time.
    uint32_t polls_left_;
    // Polls since the level last changed, or, once the toggle is stuck,
    // since the last level change counted in its place.
    uint32_t same_level_polls_;
    uint8_t level_;
};

}  // namespace kovrom
