// CMOS RAM clearing and the keyboard-controller reset that the C and R
// options run after a complete update.
#pragma once

#include <stdint.h>

namespace kovrom {

// Bit 7 of the index byte masks NMI while it is set.
inline constexpr uint16_t cmos_index_port = 0x70;

// One CMOS register write; the index byte goes to port 70h as given (bit 7
// included, so it also sets the NMI mask).
void cmos_write(uint8_t index_byte, uint8_t value);
// Three writes of `byte` to port 0E0h: the pause after each CMOS port access.
void cmos_pause(uint8_t byte);
// The five CMOS writes that make the firmware rebuild its configuration.
void clear_cmos();
// Asks the keyboard controller to pulse the reset line; returns, about a
// second later, only if the machine did not reset.
void reset_machine();

}  // namespace kovrom
