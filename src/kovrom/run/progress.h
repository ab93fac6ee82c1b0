// The 32-mark progress bar of the erase and program passes.
#pragma once

#include <stdint.h>

namespace kovrom {

// 4 KiB blocks per mark for a ROM of `flash_size` bytes: one mark per
// 128 KiB, so every ROM of 128 KiB or more gets 32 marks. A smaller ROM
// gets a mark on every block; the interval is never 0.
uint16_t mark_interval(uint32_t flash_size);

// Prints the empty bar (CR, 32 dots, CR); the marks overwrite its dots.
void print_progress_bar();

// Accounts for the 4 KiB block whose first byte lies `top_distance` bytes
// below the end of the 4 GiB space, prints its mark when one is due (a dot
// for a reserved block) and returns whether the block is reserved.
bool advance_progress(uint32_t top_distance);

// Whether that block is reserved when the pass still has `*remaining`
// reserved bytes to pass over; a reserved block is taken off `*remaining`.
// The passes visit the blocks from low addresses up, so the reserved ones are
// the first `reserved_length` bytes at or above 4 GiB - `reserved_start`.
bool take_reserved_block(uint32_t top_distance, uint32_t reserved_start, uint32_t* remaining);

}  // namespace kovrom
