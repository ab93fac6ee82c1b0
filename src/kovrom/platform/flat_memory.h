// 4 GiB flat data addressing from real mode: the A20 gate through the
// keyboard controller and the brief protected-mode switch that leaves DS and
// ES with 4 GiB hidden limits. Afterwards machine::phys_* reach the flash at
// the top of the address space.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t flat_mode_entered = 0;
inline constexpr uint16_t flat_mode_refused_v86 = 1;

// 0: flat addressing in force (A20 open, interrupts disabled, NMI masked).
// 1: refused, the processor runs in virtual-8086 mode; nothing was changed.
uint16_t enter_flat_mode();

// Polls port 64h until the input buffer is empty.
void wait_kbc_ready();
void open_a20_gate();
void load_data_segment_limits(uint16_t selector);

}  // namespace kovrom
