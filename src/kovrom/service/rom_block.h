// The service path's 64 KiB DOS memory block: first the top 64 KiB of the
// flash, then image data, and the file side of the verification.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t rom_block_paragraphs = 0x1000;

// Shrinks the program's own block to 64 KiB and allocates the RomBlock
// into run.service.rom_block. False when DOS refuses either request.
bool allocate_rom_block();
// Frees the block if one is allocated.
void release_rom_block();

// Fills the block with the top 64 KiB of the flash, 4 KiB per read; block
// offset o holds the byte whose top_distance is 0x10000 - o. False when a
// read reports a nonzero status: the block then does not hold the board's
// bytes.
bool read_flash_top();

}  // namespace kovrom
