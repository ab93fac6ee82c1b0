// The interrupts the simulated machine raises into the program on the
// emulated 386: INT 1Bh from the keyboard interrupt of a Ctrl-Break, and
// INT 23h from DOS when it senses a break. The processor pushes FLAGS, CS
// and IP, clears IF and TF and jumps to the vector's handler; its IRET
// comes back to the instruction that was about to run (an INT 21h is then
// made again, as DOS starts a call again after the program's INT 23h
// handler returns).
#pragma once

#include <cstdint>

#include "sim/dos/interrupt_table.h"
#include "simcom/emulated_cpu.h"

namespace simcom {

// Raises the interrupt at `handler`, to return to the instruction at
// cpu.current_address; the emulator stops and the runner goes on at the
// handler.
void raise_into_program(EmulatedCpu& cpu, sim::FarPointer handler);

// The keyboard interrupts of the keys pressed by now, while interrupts are
// enabled (the processor's flag as the program has it). True when a
// Ctrl-Break's INT 1Bh handler of the program's was raised: the instruction
// at cpu.current_address runs when it returns.
bool take_pressed_keys(EmulatedCpu& cpu);

// Before CLI (`enable` false) or STI: the keys pressed while interrupts were
// enabled reach the buffer before CLI takes effect, and those pressed while
// they were disabled once STI has.
void before_interrupt_flag_change(EmulatedCpu& cpu, bool enable);

}  // namespace simcom
