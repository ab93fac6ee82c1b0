// The file side of each chunk is read into the RomBlock, which holds nothing
// else of use by then: the transfer window may lie anywhere in the first
// half of the transfer buffer, so the buffer has no 8 KiB to spare.
#include "kovrom/service/service_verify.h"

#include "kovrom/checks/mac_carry.h"
#include "kovrom/driver/console.h"
#include "kovrom/driver/rom_file.h"
#include "kovrom/driver/run_state.h"
#include "kovrom/machine.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint16_t chunk_size = 0x2000;
constexpr uint16_t compare_piece = 64;
constexpr uint32_t top_size = 0x10000;

bool chunk_matches_window(uint16_t block) {
    const uint8_t* window = transfer_window();
    uint8_t file_side[compare_piece];
    for (uint16_t offset = 0; offset < chunk_size; offset += compare_piece) {
        machine::far_read_block(block, offset, file_side, compare_piece);
        for (uint16_t i = 0; i < compare_piece; ++i)
            if (window[offset + i] != file_side[i]) return false;
    }
    return true;
}

bool compare_chunks(uint16_t handle) {
    const uint16_t block = run.service.rom_block;
    uint32_t reserved_count = run.reserved.reserved_length;
    for (uint32_t d = run.rom_file.file_size; d >= chunk_size; d -= chunk_size) {
        ServiceResult read =
            service_call(run.service.link, service_read, window_esi(), d, chunk_size);
        machine::DosResult file_read = machine::dos_read_far(handle, block, 0, chunk_size);
        // A failed read on either side leaves last chunk's bytes in place;
        // a comparison of those would prove nothing.
        if (read.status != 0 || !file_read.ok || file_read.value != chunk_size) return false;
        if (d <= top_size) prepare_top_chunk_for_compare(d);
        if (d <= run.reserved.reserved_start && reserved_count != 0) {
            reserved_count = reserved_count > chunk_size ? reserved_count - chunk_size : 0;
            continue;
        }
        if (!chunk_matches_window(block)) return false;
    }
    return true;
}

}  // namespace

bool verify_against_file() {
    print_message(Message::line_break);
    print_message(Message::verify_rom_data_now);
    run.pending_message = Message::file_not_found;
    uint16_t handle = 0;
    if (!open_second_handle(&handle)) return false;
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    const bool same = compare_chunks(handle);
    close_second_handle(handle);
    return same;
}

}  // namespace kovrom
