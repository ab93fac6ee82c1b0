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
// reads back 00h. A register that stays locked (a lock-down set by the
// firmware holds until the next reset) is given up after a bound, and the
// registers above it are still cleared: the update may leave its block
// alone. Returns the blocks left locked, bit k for block k.
uint8_t unlock_fwh_blocks(uint16_t id);

// Whether the 4 KiB unit at `address` lies in one of the firmware hub's
// `locked` blocks (bit k: the 64 KiB block k of the 512 KiB part).
bool in_locked_fwh_block(uint8_t locked, uint32_t address);

}  // namespace kovrom
