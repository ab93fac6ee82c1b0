// What the emulated processor does not check on its own and the simulated PC
// must see: each instruction's time and watchdog step; execution outside the
// program's segment; HLT (which the PC's timer wakes, or never); the brief
// protected-mode switch (LGDT, CR0.PE set, DS and ES loaded from the table,
// CR0.PE cleared), fed to the PC so that its data segment limits follow; SMSW
// under a memory manager; and instructions the simulated 386 does not model.
#pragma once

#include "simcom/emulated_cpu.h"

namespace simcom {

void hook_processor_checks(EmulatedCpu& cpu);

}  // namespace simcom
