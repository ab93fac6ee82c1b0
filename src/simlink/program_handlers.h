// The interrupts the simulated machine raises into the host build's program:
// INT 1Bh from the keyboard interrupt of a Ctrl-Break, and INT 23h from DOS
// when it senses a break.
#pragma once

#include <cstdint>

#include "sim/dos/dos.h"
#include "sim/pc.h"

namespace simlink {

// Where the host build's program keeps its break handler in its segment: the
// host build has no code in simulated memory, so its machine layer puts
// there the one instruction that handler is, an IRET.
inline constexpr uint16_t break_handler_offset = 0x0100;

// Runs the program's handler for `vector`. The only code of the host build's
// program in simulated memory is its break handler's IRET, which returns at
// once; a vector pointing anywhere else stops the run as a fault.
void run_program_handler(sim::Pc& pc, uint8_t vector, sim::FarPointer handler);

// The keyboard interrupts of the keys pressed by now, each Ctrl-Break's INT
// 1Bh handler run in turn.
void take_pressed_keys(sim::Pc& pc);

// The start of INT 21h function `function`: its time, the keys pressed by
// now, and DOS's break check, with the program's INT 23h handler run and the
// call started again after it returns.
sim::Dos& dos_call(uint8_t function);

}  // namespace simlink
