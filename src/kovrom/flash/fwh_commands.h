// The firmware-hub command set: one command byte written to the address
// being worked on, progress and errors in a status byte.
#pragma once

#include <stdint.h>

#include "kovrom/flash/probe_trace.h"

namespace kovrom {

// Read identifier between two read-array commands at the flash base, and the
// trace line to `trace` when there is one.
uint16_t read_fwh_id(ProbeTrace trace);

// Read array, then clear the status register's error bits.
void fwh_clear_status(uint32_t address);
// The read-status command and the status byte it makes the part return.
uint8_t fwh_read_status(uint32_t address);

// Erases the block that holds `address` (one block erase, whatever `count`).
bool fwh_erase(uint32_t address, uint16_t count);
bool fwh_program(uint32_t destination, const uint8_t* source, uint16_t count);

}  // namespace kovrom
