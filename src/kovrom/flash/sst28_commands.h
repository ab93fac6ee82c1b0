// The SST 28SF040 command set: single-cycle commands with no unlock cycles,
// and software data protection switched by sequences of reads.
#pragma once

#include <stdint.h>

namespace kovrom {

// Read ID at the flash base, then reset: no unlock cycles and no trace.
uint16_t read_sst28_id();

// The read sequences that switch the part's software data protection off
// and on again.
void sst28_unprotect();
void sst28_protect();

// Erases the 256-byte sectors of [address, address + count), count 0
// standing for 0x10000.
bool sst28_erase(uint32_t address, uint16_t count);
// Programs the bytes, then compares them with the source: false at the
// first byte that did not take.
bool sst28_program(uint32_t destination, const uint8_t* source, uint16_t count);

}  // namespace kovrom
