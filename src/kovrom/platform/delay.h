// The refresh-toggle time base: port 61h bit 4 changes level every
// 15.085 us, whatever the processor's speed, and works with interrupts off.
#pragma once

#include <stdint.h>

namespace kovrom {

// Returns after `count` level changes of port 61h bit 4 (0 means 65,536).
void delay_toggles(uint16_t count);

}  // namespace kovrom
