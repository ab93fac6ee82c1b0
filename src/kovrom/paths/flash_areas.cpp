#include "kovrom/paths/flash_areas.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/option_flags.h"

namespace kovrom {
namespace {

void print_area(Message label, uint32_t size, OptionFlags program_option) {
    print_message(label);
    print_hex32_h(size);
    if (!option_set(program_option)) print_message(Message::reserved_suffix);
}

bool boot_block_fits(uint32_t boot_block_size, uint32_t flash_size) {
    return boot_block_size % flash_unit_size == 0 && boot_block_size < flash_size;
}

// Only after boot_block_fits, so the difference cannot wrap.
bool nvram_fits(uint32_t boot_block_size, uint32_t nvram_size, uint32_t flash_size) {
    return nvram_size % flash_unit_size == 0 && nvram_size < flash_size - boot_block_size;
}

}  // namespace

void show_flash_areas(uint32_t boot_block_size, uint32_t nvram_size) {
    print_area(Message::boot_block_label, boot_block_size, option_program_boot_block);
    print_area(Message::nvram_label, nvram_size, option_program_nvram);
    print_message(Message::separator_line);
}

bool options_reserve() {
    return !option_set(option_program_boot_block) || !option_set(option_program_nvram);
}

bool area_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t flash_size) {
    return boot_block_fits(boot_block_size, flash_size) &&
           nvram_fits(boot_block_size, nvram_size, flash_size);
}

// The passes keep or write whole 4 KiB units, so a size that is not a whole
// number of them would either write a unit that holds kept bytes or keep
// one that holds bytes to be written. A kept size of 0 keeps nothing of an
// area the screen calls reserved, and a stretch that reaches the flash's
// bottom keeps everything and writes nothing.
bool reserved_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t file_size) {
    if (!option_set(option_program_boot_block) && boot_block_size == 0) return false;
    if (!boot_block_fits(boot_block_size, file_size)) return false;
    if (option_set(option_program_nvram)) return true;
    return nvram_size != 0 && nvram_fits(boot_block_size, nvram_size, file_size);
}

bool flash_size_of_code(uint8_t rom_size_code, uint32_t* flash_size) {
    uint32_t base = 0;
    if (!flash_base_for_code(rom_size_code, &base)) return false;
    *flash_size = 0u - base;
    return true;
}

}  // namespace kovrom
