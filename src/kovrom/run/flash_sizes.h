// The sizes the updates work in, named once for every layer above.
#pragma once

#include <stdint.h>

namespace kovrom {

// The unit the erase and program passes erase, write or keep whole, on
// both paths: the smallest erase every supported part and the service take.
inline constexpr uint32_t flash_unit_size = 0x1000;

// The top 64 KiB of the flash: what the firmware shadows at F000 and what
// the 64 KiB block holds for the MAC record and the boot block checksum.
inline constexpr uint32_t top_block_size = 0x10000;

// The verifications read and compare 8 KiB at a time (two units).
inline constexpr uint16_t verify_chunk_size = 0x2000;

}  // namespace kovrom
