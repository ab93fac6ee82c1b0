// The interrupts a .COM program may raise: INT 21h (DOS), INT 10h (video
// BIOS) and INT 20h (the old return to DOS at PSP:0000h), answered by the
// simulated PC's DOS and video BIOS models with the registers and carry flag
// as they leave them. Any other interrupt or processor exception has no
// handler in the simulated PC and ends the run as a fault.
#pragma once

#include "simcom/emulated_cpu.h"

namespace simcom {

void hook_interrupts(EmulatedCpu& cpu);

// INT 21h with the function in AH (dos_calls.cpp).
void dos_call(EmulatedCpu& cpu);
// INT 10h with the function in AH (video_bios_calls.cpp).
void video_bios_call(EmulatedCpu& cpu);

}  // namespace simcom
