// The boot block and NVRAM lines of the service update and the reserved
// area the B and N options make of them.
#pragma once

#include <stdint.h>

namespace kovrom {

// Prints "BootBlock : " and "NVRAM : " with the sizes (and " ... Reserved"
// where -B or -N turned programming off), the separator line, and fills
// run.reserved: the reserved units are the lowest reserved_length bytes of
// the top reserved_start bytes.
void show_flash_areas(uint32_t boot_block_size, uint32_t nvram_size);

}  // namespace kovrom
