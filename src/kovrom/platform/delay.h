// The refresh-toggle time base: port 61h bit 4 changes level every
// 15.085 us, whatever the processor's speed, and works with interrupts off.
#pragma once

#include <stdint.h>

#include "kovrom/run/platform_state.h"

namespace kovrom {

// A level that has not come after this many reads of port 61h (about 65 ms
// even at the 1 us a legacy port read takes, over 4000 levels) never will:
// the toggle is stuck.
inline constexpr uint32_t refresh_level_max_reads = 0x10000;

// Returns after `count` level changes of port 61h bit 4 (0 means 65,536).
void delay_toggles(uint16_t count);

bool refresh_toggle_stuck();
void note_refresh_toggle_stuck();

}  // namespace kovrom
