// The delays: the refresh-toggle time base (port 61h bit 4 changes level
// every 15.085 us, whatever the processor's speed, and works with interrupts
// off) and the writes to the unused port E0h that give a device recovery
// time after an access.
#pragma once

#include <stdint.h>

#include "kovrom/run/platform_state.h"

namespace kovrom {

inline constexpr uint16_t system_control_port_b = 0x61;
inline constexpr uint8_t refresh_toggle = 0x10;  // bit 4 of port 61h
inline constexpr uint16_t recovery_port = 0xE0;

// One read of port 61h: the refresh toggle's level, 0 or refresh_toggle.
uint8_t refresh_level();

// A level that has not come after this many reads of port 61h (about 65 ms
// even at the 1 us a legacy port read takes, over 4000 levels) never will:
// the toggle is stuck.
inline constexpr uint32_t refresh_level_max_reads = 0x10000;

// Returns after `count` level changes of port 61h bit 4 (0 means 65,536).
void delay_toggles(uint16_t count);

bool refresh_toggle_stuck();
void note_refresh_toggle_stuck();

// `count` writes of `value` to port E0h.
void recovery_writes(uint8_t value, uint16_t count);
// Two writes to port E0h: the recovery time after a flash command write.
void io_delay();

}  // namespace kovrom
