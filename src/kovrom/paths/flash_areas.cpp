#include "kovrom/paths/flash_areas.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/run/console.h"
#include "kovrom/run/progress.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint32_t unit_size = 0x1000;
constexpr uint32_t top_size = 0x10000;

bool programs(OptionFlags program_option) {
    return (run.option_flags & program_option) != 0;
}

void print_area(Message label, uint32_t size, OptionFlags program_option) {
    print_message(label);
    print_hex32_h(size);
    if (!programs(program_option)) print_message(Message::reserved_suffix);
}

bool boot_block_fits(uint32_t boot_block_size, uint32_t flash_size) {
    return boot_block_size % unit_size == 0 && boot_block_size < flash_size;
}

// Only after boot_block_fits, so the difference cannot wrap.
bool nvram_fits(uint32_t boot_block_size, uint32_t nvram_size, uint32_t flash_size) {
    return nvram_size % unit_size == 0 && nvram_size < flash_size - boot_block_size;
}

}  // namespace

void show_flash_areas(uint32_t boot_block_size, uint32_t nvram_size) {
    print_area(Message::boot_block_label, boot_block_size, option_program_boot_block);
    print_area(Message::nvram_label, nvram_size, option_program_nvram);
    print_message(Message::separator_line);

    const bool program_boot_block = programs(option_program_boot_block);
    const bool program_nvram = programs(option_program_nvram);
    ReservedArea& reserved = run.reserved;
    if (!program_nvram) {
        // The NVRAM lies directly below the boot block.
        reserved.reserved_start = boot_block_size + nvram_size;
        reserved.reserved_length = program_boot_block ? nvram_size : boot_block_size + nvram_size;
    } else if (!program_boot_block) {
        reserved.reserved_start = boot_block_size;
        reserved.reserved_length = boot_block_size;
    }
}

bool options_reserve() {
    return !programs(option_program_boot_block) || !programs(option_program_nvram);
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
    if (!programs(option_program_boot_block) && boot_block_size == 0) return false;
    if (!boot_block_fits(boot_block_size, file_size)) return false;
    if (programs(option_program_nvram)) return true;
    return nvram_size != 0 && nvram_fits(boot_block_size, nvram_size, file_size);
}

uint16_t reserved_top_units(uint32_t flash_size) {
    // The passes' own count, from the flash's bottom up.
    uint32_t remaining = run.reserved.reserved_length;
    uint16_t units = 0;
    for (uint32_t d = flash_size; d >= unit_size; d -= unit_size)
        if (take_reserved_block(d, run.reserved.reserved_start, &remaining) && d <= top_size)
            units = static_cast<uint16_t>(units | (1u << ((top_size - d) / unit_size)));
    return units;
}

bool flash_size_of_code(uint8_t rom_size_code, uint32_t* flash_size) {
    uint32_t base = 0;
    if (!flash_base_for_code(rom_size_code, &base)) return false;
    *flash_size = 0u - base;
    return true;
}

}  // namespace kovrom
