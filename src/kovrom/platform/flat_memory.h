// 4 GiB flat data addressing from real mode: the A20 gate through the
// keyboard controller and the brief protected-mode switch that leaves DS and
// ES with 4 GiB hidden limits. Afterwards machine::phys_* reach the flash at
// the top of the address space.
#pragma once

#include <stdint.h>

#include "kovrom/run/platform_state.h"

namespace kovrom {

inline constexpr uint16_t kbc_data_port = 0x60;
// Reads give the keyboard controller's status, writes take a command.
inline constexpr uint16_t kbc_control_port = 0x64;

inline constexpr uint16_t flat_mode_entered = 0;
inline constexpr uint16_t flat_mode_refused_v86 = 1;
// The keyboard controller never took the A20 command: the gate may be closed,
// so every address above 1 MiB would alias into another megabyte. No
// descriptor was loaded; interrupts are disabled.
inline constexpr uint16_t flat_mode_a20_failed = 2;

inline constexpr uint16_t flat_data_selector = 0x18;  // entry 3: 4 GiB limit
inline constexpr uint16_t real_mode_selector = 0x10;  // entry 2: 64 KiB limit

// The switch itself, with its result as a code:
// 0: flat addressing in force (A20 open, interrupts disabled, NMI masked).
// 1: refused, the processor runs in virtual-8086 mode; nothing was changed.
// 2: the keyboard controller did not answer (see flat_mode_a20_failed).
uint16_t switch_to_flat_mode();

// Polls port 64h until the input buffer is empty; false if it stayed full
// for the whole bound.
bool wait_kbc_ready();
// False if the controller did not take one of the bytes.
bool open_a20_gate();
void load_data_segment_limits(uint16_t selector);

}  // namespace kovrom
