// The M option rewrites, from the block, only the 4 KiB units of the flash
// whose bytes change: those that hold the board's record and, for class
// 0x38, the boot block checksum field, so a record outside the unit of the
// reset vector leaves that unit alone. The block holds the board's own bytes
// with the new record (and the refreshed checksum) in place. Nothing is
// erased when the service did not report a boot block size, or reported one
// that does not name whole 4 KiB units of the top 64 KiB; when the record
// cannot take the new code whole; or when a unit to rewrite lies in an area
// that -B or -N keeps. "Update Complete" follows only once every rewritten
// unit reads back as written.
#include "kovrom/paths/mac_code_update.h"

#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/machine.h"
#include "kovrom/paths/flash_areas.h"
#include "kovrom/run/check_state.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/rom_block.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint16_t compare_piece = 64;

uint16_t store_segment() {
    return machine::data_segment();
}
uint16_t store_offset() {
    return machine::data_offset(run.saved_mac_tag.bytes);
}

// One bit per 4 KiB unit of the top 64 KiB, bit 0 for the lowest.
uint16_t units_holding(uint32_t offset, uint32_t length) {
    uint16_t units = 0;
    for (uint32_t unit = offset / flash_unit_size; unit <= (offset + length - 1) / flash_unit_size;
         ++unit)
        units = static_cast<uint16_t>(units | (1u << unit));
    return units;
}

bool unit_rewritten(uint32_t distance, uint16_t changed_units) {
    return ((changed_units >> ((top_block_size - distance) / flash_unit_size)) & 1) != 0;
}

bool boot_block_size_usable() {
    const uint32_t size = run.service.boot_block_size;
    return size != 0 && size <= top_block_size && size % flash_unit_size == 0;
}

ServiceResult call(uint8_t function, uint32_t edi, uint32_t ecx) {
    return service_call(run.service.link, function, window_esi(), edi, ecx);
}

// -B and -N promise that the kept areas are not rewritten: a unit to
// rewrite in one of them, or sizes that cannot say which units they keep,
// end the run before anything is erased.
bool keeps_changed_units(uint16_t changed_units) {
    if (!options_reserve()) return false;
    uint32_t flash_size = 0;
    const ServiceState& service = run.service;
    if (!flash_size_of_code(run.rom_size_code, &flash_size) ||
        !reserved_sizes_fit(service.boot_block_size, service.nvram_size, flash_size))
        return true;
    for (uint32_t d = top_block_size; d >= flash_unit_size; d -= flash_unit_size)
        if (d <= flash_size && unit_rewritten(d, changed_units) && unit_reserved(run.reserved, d))
            return true;
    return false;
}

// The service reports a write's success, not what the part holds: each
// rewritten unit is read back and compared with the block.
bool unit_reads_back(uint16_t block, uint32_t distance) {
    const uint16_t unit = static_cast<uint16_t>(top_block_size - distance);
    uint8_t* window = transfer_window();
    // The window still holds the last unit written: spoiled, it cannot
    // pass for a read that filled nothing.
    window[0] = static_cast<uint8_t>(~machine::far_read8(block, unit));
    if (call(service_read, distance, flash_unit_size).status != 0) return false;
    uint8_t written[compare_piece];
    for (uint16_t offset = 0; offset < flash_unit_size; offset += compare_piece) {
        machine::far_read_block(block, static_cast<uint16_t>(unit + offset), written,
                                compare_piece);
        for (uint16_t i = 0; i < compare_piece; ++i)
            if (window[offset + i] != written[i]) return false;
    }
    return true;
}

// Erases, then writes from the block, then reads back the units named in
// `changed_units`, lowest first.
void rewrite_units(uint16_t block, uint16_t changed_units) {
    run.pending_message = Message::erase_flash_part_fail;
    for (uint32_t d = top_block_size; d >= flash_unit_size; d -= flash_unit_size)
        if (unit_rewritten(d, changed_units) && call(service_erase, d, flash_unit_size).status != 0)
            return;
    run.pending_message = Message::write_flash_part_fail;
    for (uint32_t d = top_block_size; d >= flash_unit_size; d -= flash_unit_size) {
        if (!unit_rewritten(d, changed_units)) continue;
        machine::far_read_block(block, static_cast<uint16_t>(top_block_size - d), transfer_window(),
                                flash_unit_size);
        if (call(service_write, d, flash_unit_size).status != 0) return;
    }
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    for (uint32_t d = top_block_size; d >= flash_unit_size; d -= flash_unit_size)
        if (unit_rewritten(d, changed_units) && !unit_reads_back(block, d)) return;
    run.pending_message = Message::update_complete;
}

}  // namespace

void update_mac_code() {
    run.pending_message = Message::allocate_bios_memory_failed;
    if (!allocate_rom_block()) return;
    const uint16_t block = run.service.rom_block;
    // A block that does not hold the board's bytes must never be written back.
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    if (!read_flash_top()) return;

    run.pending_message = Message::no_mac_code_on_board;
    const MacTagPlace board = find_mac_tag(block, 0, top_block_size);
    if (!board.found) return;

    run.pending_message = Message::mac_code_size_not_match;
    const uint8_t new_length = run.saved_mac_tag.bytes[3];
    // A record cut by the top of the flash cannot take the new code whole.
    if (new_length != board.length || board.offset + uint32_t{board.length} > top_block_size) {
        print_message(Message::old_mac_code_label);
        print_mac_code(block, board.offset, top_block_size - board.offset);
        print_message(Message::new_mac_code_label);
        print_mac_code(store_segment(), store_offset(), mac_tag_store_size);
        return;
    }
    run.pending_message = Message::no_rup_service;
    if (!run.service.info_ok) return;
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    if (!boot_block_size_usable()) return;

    // The new record's length equals the board's, and the parser never
    // makes one longer than the store.
    for (uint8_t i = 0; i < new_length; ++i)
        machine::far_write8(block, static_cast<uint16_t>(board.offset + i),
                            run.saved_mac_tag.bytes[i]);
    uint16_t changed_units = units_holding(board.offset, new_length);
    refresh_boot_block_checksum(block, run.service.boot_block_size);
    if (run.checksum.checksum_offset != 0)
        changed_units =
            static_cast<uint16_t>(changed_units | units_holding(run.checksum.checksum_offset, 4));

    run.pending_message = Message::flash_rom_cannot_be_programmed;
    if (keeps_changed_units(changed_units)) return;

    print_message(Message::update_mac_code_now);
    rewrite_units(block, changed_units);
}

}  // namespace kovrom
