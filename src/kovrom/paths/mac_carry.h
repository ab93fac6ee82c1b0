// The board's MAC record carried into the image the service path writes.
#pragma once

#include <stdint.h>

namespace kovrom {

// Before the attempts, with the board's top 64 KiB in the RomBlock: a board
// record is saved and carry_mac set; then the image's top 64 KiB are read
// into the block for the boot block checksum gate and the search for the
// image's own record, whose absence the user confirms with Enter or refuses
// with Esc. Ends the run on a failed read, a bad checksum or Esc. Returns
// false, with the pending message set, for a record that cannot be carried
// whole, or when class 38h firmware would need a boot block size the
// service did not give; the caller then ends the run.
bool prepare_mac_carry();

// The program pass, once the image's top 64 KiB are in the block: the
// board's record over the image's, and the checksum refreshed.
void carry_board_mac_into_block();

// The verification of an 8 KiB chunk of the top 64 KiB: the refreshed
// checksum, then the board's record as the program pass wrote it, go into
// the file side (the RomBlock's first 8 KiB) before it is compared with the
// window. `top_distance` is the chunk's, 0x10000 for the lowest chunk of
// the top 64 KiB.
void prepare_top_chunk_for_compare(uint32_t top_distance);

}  // namespace kovrom
