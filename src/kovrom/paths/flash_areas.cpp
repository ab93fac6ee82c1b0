#include "kovrom/paths/flash_areas.h"

#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint32_t unit_size = 0x1000;

bool programs(OptionFlags program_option) {
    return (run.option_flags & program_option) != 0;
}

void print_area(Message label, uint32_t size, OptionFlags program_option) {
    print_message(label);
    print_hex32_h(size);
    if (!programs(program_option)) print_message(Message::reserved_suffix);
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

// The passes keep or write whole 4 KiB units, so a size that is not a whole
// number of them would either write a unit that holds kept bytes or keep
// one that holds bytes to be written. A stretch that reaches the flash's
// bottom keeps everything and writes nothing.
bool options_reserve() {
    return !programs(option_program_boot_block) || !programs(option_program_nvram);
}

bool reserved_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size, uint32_t file_size) {
    if (boot_block_size % unit_size != 0 || boot_block_size >= file_size) return false;
    if (programs(option_program_nvram)) return true;
    return nvram_size % unit_size == 0 && nvram_size < file_size - boot_block_size;
}

}  // namespace kovrom
