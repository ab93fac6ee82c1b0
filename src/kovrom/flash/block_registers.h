// The block lock registers in the register space 4 MiB below the part.
#pragma once

#include <stdint.h>

namespace kovrom {

// SST 49LF002A: sixteen registers 16 KiB apart from FFBC0002h, one per
// block, each set to 00h without reading it back.
void clear_block_registers_256k();
// SST 49LF004 and its kin: eight registers 64 KiB apart from FFB80002h.
void clear_block_registers_512k();
// Firmware hub: each of the eight lock registers written with 00h until it
// reads back 00h. False if one stayed locked (a lock-down set by the
// firmware holds until the next reset); the registers above it are left
// alone.
bool unlock_fwh_blocks(uint16_t id);

}  // namespace kovrom
