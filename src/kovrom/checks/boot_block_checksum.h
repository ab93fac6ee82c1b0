// The boot block checksum of class 0x38 firmware: a 32-bit field behind
// "$BCS" in the top 64 KiB that makes the boot block's little-endian words
// add up to 0. `block` is the segment of a 64 KiB DOS memory block holding
// the top 64 KiB of an image; block offset 0 is the image's size - 0x10000.
#pragma once

#include <stdint.h>

namespace kovrom {

// Block offset of the field: just after "$BCS" at an offset divisible by 4
// (a tag at 0xFFFC does not count), or 0xFF50 without a tag.
uint16_t find_checksum_field(uint16_t block);

// The two's complement of the sum of the boot_block_size / 4 words at block
// offsets 0, 4, ...: 0 when the checksum holds. The block is 64 KiB, so a
// larger size covers the whole block and no more.
uint32_t boot_block_sum(uint16_t block, uint32_t boot_block_size);

// The gate before an update: true when the checksum holds, or when the
// running firmware is of another class, which carries none.
bool check_boot_block(uint16_t block, uint32_t boot_block_size);

// Rewrites the field so the checksum holds again after the utility changed
// bytes of the block, and keeps its place and value for the verification.
// Does nothing for firmware of another class.
void refresh_boot_block_checksum(uint16_t block, uint32_t boot_block_size);

// The verification of the top 64 KiB, chunk by chunk from the bottom up: the
// refreshed value goes into the file-side chunk at segment:offset when the
// field lies in this chunk, so the flash is compared with what was written.
void patch_checksum_into_chunk(uint16_t segment, uint16_t offset);

}  // namespace kovrom
