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

// Whether the sizes can describe a flash of `flash_size` bytes: whole 4 KiB
// units, the boot block inside the flash and the NVRAM below it, ending
// above the flash's bottom.
bool area_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t flash_size);

// With -B or -N given: whether the sizes they reserve by can describe a
// flash of `file_size` bytes: whole 4 KiB units, a kept area that is not
// empty, and a reserved stretch that ends below the flash's bottom.
bool reserved_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t file_size);

// The units of the top 64 KiB of a flash of `flash_size` bytes that the
// passes leave alone by run.reserved: bit u for the unit at block offset
// u * 1000h (top distance 10000h - u * 1000h).
uint16_t reserved_top_units(uint32_t flash_size);

// The flash size that the firmware's size code names (the save's reading of
// it): false for a code that names none.
bool flash_size_of_code(uint8_t rom_size_code, uint32_t* flash_size);

}  // namespace kovrom
