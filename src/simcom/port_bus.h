// The emulated processor's I/O port space: every IN and OUT, of any width,
// is a cycle of the simulated PC's port space. A 16-bit OUT of AX to the port
// in DX runs with the processor's registers as its register image, so the
// firmware's flash service (raised by that write) sees them and leaves its
// results in them.
#pragma once

#include "simcom/emulated_cpu.h"

namespace simcom {

void hook_ports(EmulatedCpu& cpu);

}  // namespace simcom
