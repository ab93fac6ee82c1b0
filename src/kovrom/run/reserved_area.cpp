#include "kovrom/run/reserved_area.h"

#include "kovrom/run/flash_sizes.h"

namespace kovrom {

ReservedArea reserved_area_of(uint32_t start, uint32_t length) {
    const uint32_t units = length / flash_unit_size + (length % flash_unit_size != 0 ? 1 : 0);
    return ReservedArea{start, length, units};
}

ReservedArea reserved_area_for(uint32_t boot_block_size, uint32_t nvram_size, OptionFlags options) {
    const bool program_boot_block = (options & option_program_boot_block) != 0;
    const bool program_nvram = (options & option_program_nvram) != 0;
    // On the service path the sizes are the firmware's and may be anything:
    // the size checks refuse, before any pass, those that do not describe
    // the flash, a sum that wraps among them.
    const uint32_t boot_and_nvram = boot_block_size + nvram_size;
    if (!program_nvram)
        return reserved_area_of(boot_and_nvram, program_boot_block ? nvram_size : boot_and_nvram);
    if (!program_boot_block) return reserved_area_of(boot_block_size, boot_block_size);
    return ReservedArea{};
}

bool unit_reserved(const ReservedArea& area, uint32_t top_distance) {
    // The passes walk the units from the flash's bottom up, so the reserved
    // ones are the first reserved_units units they reach at or above
    // 4 GiB - reserved_start.
    if (top_distance > area.reserved_start) return false;
    return (area.reserved_start - top_distance) / flash_unit_size < area.reserved_units;
}

}  // namespace kovrom
