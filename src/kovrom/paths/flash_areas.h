// The boot block and NVRAM lines of the service update, and the size checks
// the B and N options need of the service's sizes.
#pragma once

#include <stdint.h>

namespace kovrom {

// Prints "BootBlock : " and "NVRAM : " with the sizes (and " ... Reserved"
// where -B or -N turned programming off) and the separator line.
void show_flash_areas(uint32_t boot_block_size, uint32_t nvram_size);

// Whether -B or -N turned programming of an area off.
bool options_reserve();

// Whether the sizes can describe a flash of `flash_size` bytes: whole 4 KiB
// units, the boot block inside the flash and the NVRAM below it, ending
// above the flash's bottom.
bool area_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t flash_size);

// With -B or -N given: whether the sizes they reserve by can describe a
// flash of `file_size` bytes: whole 4 KiB units, a kept area that is not
// empty, and a reserved stretch that ends below the flash's bottom.
bool reserved_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t file_size);

// The flash size that the firmware's size code names (the save's reading of
// it): false for a code that names none.
bool flash_size_of_code(uint8_t rom_size_code, uint32_t* flash_size);

}  // namespace kovrom
