// The ways a flash part is asked for its identification codes. Every read
// is made relative to the flash base that the running firmware's ROM size
// code names, whatever size the part really has. An ID word holds the device
// code in its high byte and the manufacturer code in its low byte.
#pragma once

#include <stdint.h>

#include "kovrom/flash/jedec_addressing.h"

namespace kovrom {

// The word a read gives when the firmware's size code names no base: no
// cycle reaches the flash, and no family accepts it.
inline constexpr uint16_t no_id_read = 0xFFFF;

// The base for ID reads, from the byte at F000:F479, read afresh each time.
// False for a code outside '0'..'6'.
bool flash_base(uint32_t* base);

// Two writes to port E0h: the recovery time after a command write.
void io_delay();

// Reset, autoselect, the three ways of reading the codes, the trace line and
// a reset again.
uint16_t read_jedec_id(JedecAddressing addressing);
// Read identifier between two read-array commands, and the trace line.
uint16_t read_fwh_id();
// No unlock cycles and no trace.
uint16_t read_sst28_id();
// Up to three autoselects looking for the maker code 9Bh, then the device
// code; no reset and no trace, so a part whose ID is refused is left as the
// read left it for the next family's read.
uint16_t read_gtk_id();
// The reset to read-array mode after an accepted GTK ID: a part left
// answering its codes would hand them to the save and the blank check in
// place of its contents.
void leave_gtk_id_mode();

}  // namespace kovrom
