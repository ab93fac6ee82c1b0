// The 32-mark progress bar of the erase and program passes.
#pragma once

#include <stdint.h>

namespace kovrom {

// 4 KiB units per mark for a ROM of `flash_size` bytes: one mark per
// 128 KiB, so every ROM of 128 KiB or more gets 32 marks. A smaller ROM
// gets a mark on every unit; the interval is never 0.
uint16_t mark_interval(uint32_t flash_size);

// Prints the empty bar (CR, 32 dots, CR); the marks overwrite its dots.
void print_progress_bar();

// Accounts for the 4 KiB unit whose first byte lies `top_distance` bytes
// below the end of the 4 GiB space, prints its mark when one is due (a dot
// for a reserved unit) and returns whether run.reserved reserves the unit:
// the passes skip the units for which it returns true.
bool advance_progress(uint32_t top_distance);

}  // namespace kovrom
