#include "kovrom/paths/mac_carry.h"

#include "kovrom/checks/boot_block_checksum.h"
#include "kovrom/checks/mac_tag.h"
#include "kovrom/machine.h"
#include "kovrom/run/check_state.h"
#include "kovrom/run/console.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

// A DOS read takes at most 64 KiB - 1 bytes: the top block comes in halves.
constexpr uint16_t half_top = top_block_size / 2;
constexpr uint8_t key_enter = 0x0D;
constexpr uint8_t key_escape = 0x1B;

// Enter goes on; Esc ends the run without a word; other keys are ignored.
void confirm_image_without_record() {
    print_message(Message::no_mac_code_warning);
    for (;;) {
        const uint8_t key = machine::dos_read_key();
        if (key == key_enter) return;
        if (key == key_escape) end_quietly();
    }
}

// The store holds 32 bytes, and a record is carried whole or not at all: a
// longer one, or one cut by the top of the flash, would leave a code that is
// part board, part image.
bool record_fits_store(MacTagPlace place) {
    return !place.found || (place.length <= mac_tag_store_size &&
                            place.offset + uint32_t{place.length} <= top_block_size);
}

}  // namespace

bool prepare_mac_carry() {
    ServiceState& service = run.service;
    const uint16_t block = service.rom_block;
    const MacTagPlace board = find_mac_tag(block, 0, top_block_size);
    if (!board.found) return true;
    run.pending_message = Message::mac_code_size_not_match;
    if (!record_fits_store(board)) return false;
    // The refreshed checksum covers the boot block: with its size unknown
    // the field would be filled from a sum over the wrong bytes.
    run.pending_message = Message::no_rup_service;
    if (run.firmware_class == checksum_firmware_class && !service.info_ok) return false;
    save_board_mac_tag(block, 0, top_block_size, board);
    service.carry_mac = true;

    run.pending_message = Message::read_file_fail;
    if (!seek_rom_file(run.rom_file.file_size - top_block_size) ||
        !read_rom_piece_far(block, 0, half_top) || !read_rom_piece_far(block, half_top, half_top) ||
        !seek_rom_file(0))
        end_with_message();
    run.pending_message = Message::boot_block_checksum_bad;
    if (!check_boot_block(block, service.boot_block_size)) end_with_message();
    const MacTagPlace image = find_mac_tag(block, 0, top_block_size);
    run.pending_message = Message::mac_code_size_not_match;
    if (!record_fits_store(image)) return false;
    if (!image.found) confirm_image_without_record();
    return true;
}

void carry_board_mac_into_block() {
    if (!run.service.carry_mac) return;
    carry_mac_tag(run.service.rom_block);
    refresh_boot_block_checksum(run.service.rom_block, run.service.boot_block_size);
}

void prepare_top_chunk_for_compare(uint32_t top_distance) {
    const uint16_t block = run.service.rom_block;
    patch_checksum_into_chunk(block, 0);
    carry_mac_into_file_chunk(block, 0, top_block_size - top_distance);
}

}  // namespace kovrom
