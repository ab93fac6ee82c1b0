// The emulated processor's physical memory. The program's own 64 KiB segment
// is host memory that the processor reads and writes directly, as the host
// build reads and writes its own variables: no bus cycle. Everything else
// (the rest of conventional memory, where DOS blocks lie; the text screen;
// the F000 shadow; the flash window and the firmware hub's registers at the
// top of 4 GiB) reaches the simulated PC byte by byte through its far and
// flat access paths, so each byte is a bus cycle with its time, its trace
// line, its watchdog step and its faults.
#pragma once

#include "simcom/emulated_cpu.h"

namespace simcom {

// Maps the segment (already filled) and the device ranges. The segment must
// start on a 4 KiB page, as the emulator maps whole pages.
void map_memory(EmulatedCpu& cpu);

// Whether every page under [address, address + size) of the segment has
// had code run from it; and giving those pages their place as pages of code.
bool holds_released_pages(EmulatedCpu& cpu, uint64_t address, uint32_t size);
void release_code_pages(EmulatedCpu& cpu, uint64_t address, uint32_t size);

// Lays the emulator's search of its blocks out so that a page of the
// segment is the first block it looks at.
void centre_block_search(EmulatedCpu& cpu, uint32_t page);

// Ends the command tail's memory cycles: from here on the tail is plain
// memory of the segment, as the rest of the PSP is.
void stop_watching_command_tail(EmulatedCpu& cpu);

}  // namespace simcom
