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

// Whether -B or -N turned programming of an area off.
bool options_reserve();

// With -B or -N given: whether the sizes they reserve by can describe a
// flash of `file_size` bytes: whole 4 KiB units, and a reserved stretch that
// ends below the flash's bottom.
bool reserved_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t file_size);

}  // namespace kovrom
