// The M option rewrites the top boot_block_size bytes of the flash from the
// block: the board's own bytes with the new record (and, for class 0x38, the
// refreshed checksum) in place. Three things keep it from harming the board:
// a boot block size the service did not report, or one that does not name
// whole 4 KiB units of the top 64 KiB, stops it before anything is erased;
// a record the new code cannot replace whole stops it too; and when the
// record or the checksum field lies below the boot block, the 4 KiB units
// that hold them are rewritten as well (those alone), so the flash never
// keeps the old code after "Update Complete".
#include "kovrom/paths/mac_code_update.h"

#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/machine.h"
#include "kovrom/run/check_state.h"
#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/rom_block.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint32_t top_size = 0x10000;
constexpr uint32_t unit_size = 0x1000;

uint16_t store_segment() {
    return machine::data_segment();
}
uint16_t store_offset() {
    return machine::data_offset(run.saved_mac_tag.bytes);
}

// One bit per 4 KiB unit of the top 64 KiB, bit 0 for the lowest.
uint16_t units_holding(uint32_t offset, uint32_t length) {
    uint16_t units = 0;
    for (uint32_t unit = offset / unit_size; unit <= (offset + length - 1) / unit_size; ++unit)
        units = static_cast<uint16_t>(units | (1u << unit));
    return units;
}

bool unit_rewritten(uint32_t distance, uint16_t changed_units) {
    return distance <= run.service.boot_block_size ||
           ((changed_units >> ((top_size - distance) / unit_size)) & 1) != 0;
}

bool boot_block_size_usable() {
    const uint32_t size = run.service.boot_block_size;
    return size != 0 && size <= top_size && size % unit_size == 0;
}

ServiceResult call(uint8_t function, uint32_t edi, uint32_t ecx) {
    return service_call(run.service.link, function, window_esi(), edi, ecx);
}

// Erases, then writes from the block, the top boot_block_size bytes of the
// flash and the units below them named in `changed_units`, lowest first.
void rewrite_top(uint16_t block, uint16_t changed_units) {
    run.pending_message = Message::erase_flash_part_fail;
    for (uint32_t d = top_size; d >= unit_size; d -= unit_size)
        if (unit_rewritten(d, changed_units) && call(service_erase, d, unit_size).status != 0)
            return;
    run.pending_message = Message::write_flash_part_fail;
    for (uint32_t d = top_size; d >= unit_size; d -= unit_size) {
        if (!unit_rewritten(d, changed_units)) continue;
        machine::far_read_block(block, static_cast<uint16_t>(top_size - d), transfer_window(),
                                unit_size);
        if (call(service_write, d, unit_size).status != 0) return;
    }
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
    const MacTagPlace board = find_mac_tag(block, 0, top_size);
    if (!board.found) return;

    run.pending_message = Message::mac_code_size_not_match;
    const uint8_t new_length = run.saved_mac_tag.bytes[3];
    // A record cut by the top of the flash cannot take the new code whole.
    if (new_length != board.length || board.offset + uint32_t{board.length} > top_size) {
        print_message(Message::old_mac_code_label);
        print_mac_code(block, board.offset, top_size - board.offset);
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

    print_message(Message::update_mac_code_now);
    rewrite_top(block, changed_units);
}

}  // namespace kovrom
