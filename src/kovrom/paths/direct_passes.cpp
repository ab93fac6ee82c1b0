#include "kovrom/paths/direct_passes.h"

#include "kovrom/flash/block_registers.h"
#include "kovrom/flash/family_routines.h"
#include "kovrom/machine.h"
#include "kovrom/run/break_guard.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/progress.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

// A firmware-hub block whose lock would not clear fails every erase and
// program in it. The passes leave the reserved units alone, so such a block
// matters only when a unit that they write lies in it: then the update must
// stop before anything is erased.
bool locked_block_to_write(uint32_t file_size) {
    const uint8_t locked = run.family.blocks_left_locked;
    if (locked == 0) return false;
    for (uint32_t d = file_size; d >= flash_unit_size; d -= flash_unit_size)
        if (!unit_reserved(run.reserved, d) && in_locked_fwh_block(locked, 0u - d)) return true;
    return false;
}

bool erase_pass(const FlashFamily& family, uint32_t file_size) {
    run.pending_message = Message::erase_flash_part_fail;
    print_message(Message::line_break);
    print_progress_bar();
    for (uint32_t d = file_size; d >= flash_unit_size; d -= flash_unit_size) {
        const uint32_t unit = 0u - d;
        if (advance_progress(d)) continue;  // a reserved unit is never erased
        if (blank_check(unit)) continue;
        if (!erase_with_family(family, run.family, unit, flash_unit_size)) return false;
    }
    print_message(Message::erasing_done);
    return true;
}

bool program_pass(const FlashFamily& family, uint32_t file_size) {
    print_progress_bar();
    const uint8_t* unit_data = run.transfer.transfer_buffer;
    for (uint32_t d = file_size; d >= flash_unit_size; d -= flash_unit_size) {
        const uint32_t unit = 0u - d;
        run.pending_message = Message::read_file_fail;
        // A short read fails too: the unit must never get stale bytes.
        if (!read_rom_piece(0, flash_unit_size)) return false;
        run.pending_message = Message::write_flash_part_fail;
        // A reserved unit is never programmed: its file bytes are dropped.
        if (advance_progress(d)) continue;
        if (!program_with_family(family, unit, unit_data, flash_unit_size)) return false;
    }
    print_message(Message::programming_done);
    return true;
}

}  // namespace

ReservedArea reserved_area_for_row(const FlashFamily& family) {
    const PartLayout& layout = family.layout;
    return reserved_area_for(layout.boot_block_length,
                             layout.nvram_distance - layout.boot_block_length, run.option_flags);
}

bool blank_check(uint32_t address) {
    for (uint32_t i = 0; i < flash_unit_size; ++i)
        if (machine::phys_read8(address + i) != 0xFF) return false;
    return true;
}

bool run_direct_passes(const FlashFamily& family) {
    if (family.commands == CommandSet::none) {
        run.pending_message = Message::flash_part_not_supported;
        return false;
    }
    const uint32_t file_size = run.rom_file.file_size;
    run.reserved = reserved_area_for_row(family);
    run.pending_message = Message::erase_flash_part_fail;
    if (locked_block_to_write(file_size)) return false;
    print_message(Message::separator_line);

    // The passes read the file into the buffer's start; only the service
    // path ever moves the transfer window.
    run.transfer.window_offset = 0;
    hold_breaks();
    if (!erase_pass(family, file_size)) return false;
    if (!program_pass(family, file_size)) return false;
    return true;
}

}  // namespace kovrom
