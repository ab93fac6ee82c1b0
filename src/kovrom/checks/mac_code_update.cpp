// The M option rewrites the top boot_block_size bytes of the flash from the
// block: the board's own bytes with the new record (and, for class 0x38, the
// refreshed checksum) in place. Two things keep it from harming the board:
// a boot block size the service did not report, or one that does not name
// whole 4 KiB units of the top 64 KiB, stops it before anything is erased;
// and when the record or the checksum field lies below the boot block, the
// units that hold them are rewritten too, so the flash never keeps the old
// code after "Update Complete".
#include "kovrom/checks/mac_code_update.h"

#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/check_state.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/driver/console.h"
#include "kovrom/driver/run_state.h"
#include "kovrom/machine.h"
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

// The top_distance of the 4 KiB unit holding block offset `offset`.
uint32_t distance_of_unit(uint32_t offset) {
    return top_size - (offset & ~(unit_size - 1));
}

bool boot_block_size_usable() {
    const uint32_t size = run.service.boot_block_size;
    return run.service.info_ok && size != 0 && size <= top_size && size % unit_size == 0;
}

ServiceResult call(uint8_t function, uint32_t edi, uint32_t ecx) {
    return service_call(run.service.link, function, window_esi(), edi, ecx);
}

// Erases, then writes the top `distance` bytes of the flash from the block.
void rewrite_top(uint16_t block, uint32_t distance) {
    run.pending_message = Message::erase_flash_part_fail;
    for (uint32_t d = distance; d >= unit_size; d -= unit_size)
        if (call(service_erase, d, unit_size).status != 0) return;
    run.pending_message = Message::write_flash_part_fail;
    for (uint32_t d = distance; d >= unit_size; d -= unit_size) {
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
    run.pending_message = Message::read_file_fail;
    if (!read_flash_top()) return;

    run.pending_message = Message::no_mac_code_on_board;
    const MacTagPlace board = find_mac_tag(block, 0, top_size);
    if (!board.found) return;

    run.pending_message = Message::mac_code_size_not_match;
    const uint8_t new_length = run.saved_mac_tag.bytes[3];
    if (new_length != board.length) {
        print_message(Message::old_mac_code_label);
        print_mac_code(block, board.offset, top_size - board.offset);
        print_message(Message::new_mac_code_label);
        print_mac_code(store_segment(), store_offset(), mac_tag_store_size);
        return;
    }
    // The new record's length equals the board's, and the parser never
    // makes one longer than the store.
    for (uint8_t i = 0; i < new_length && board.offset + i < top_size; ++i)
        machine::far_write8(block, static_cast<uint16_t>(board.offset + i),
                            run.saved_mac_tag.bytes[i]);
    refresh_boot_block_checksum(block, run.service.boot_block_size);

    print_message(Message::update_mac_code_now);
    run.pending_message = Message::erase_flash_part_fail;
    if (!boot_block_size_usable()) return;
    uint32_t distance = run.service.boot_block_size;
    const uint32_t record_distance = distance_of_unit(board.offset);
    if (record_distance > distance) distance = record_distance;
    if (run.checksum.checksum_offset != 0) {
        const uint32_t field_distance = distance_of_unit(run.checksum.checksum_offset);
        if (field_distance > distance) distance = field_distance;
    }
    rewrite_top(block, distance);
}

}  // namespace kovrom
