// The file side of each chunk is read into the RomBlock, which holds nothing
// else of use by then: the transfer window may lie anywhere in the first
// half of the transfer buffer, so the buffer has no 8 KiB to spare.
#include "kovrom/paths/service_verify.h"

#include "kovrom/machine.h"
#include "kovrom/paths/mac_carry.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint16_t compare_piece = 64;

bool unit_matches_window(uint16_t block, uint16_t unit) {
    const uint8_t* window = transfer_window();
    uint8_t file_side[compare_piece];
    for (uint16_t offset = unit; offset < unit + flash_unit_size; offset += compare_piece) {
        machine::far_read_block(block, offset, file_side, compare_piece);
        for (uint16_t i = 0; i < compare_piece; ++i)
            if (window[offset + i] != file_side[i]) return false;
    }
    return true;
}

// Each chunk holds two units: the one at top distance d, then d - 0x1000.
// The units the passes reserved are never compared.
bool compare_chunks(uint16_t handle) {
    const uint16_t block = run.service.rom_block;
    for (uint32_t d = run.rom_file.file_size; d >= verify_chunk_size; d -= verify_chunk_size) {
        ServiceResult read =
            service_call(run.service.link, service_read, window_esi(), d, verify_chunk_size);
        machine::DosResult file_read = machine::dos_read_far(handle, block, 0, verify_chunk_size);
        // A failed file read leaves the next chunk's bytes at the wrong place.
        if (!file_read.ok || file_read.value != verify_chunk_size) return false;
        if (d <= top_block_size) prepare_top_chunk_for_compare(d);
        const bool first_kept = unit_reserved(run.reserved, d);
        const bool second_kept = unit_reserved(run.reserved, d - flash_unit_size);
        if (first_kept && second_kept) continue;
        // A failed service read leaves last chunk's bytes in the window; a
        // comparison of those would prove nothing.
        if (read.status != 0) return false;
        if (!first_kept && !unit_matches_window(block, 0)) return false;
        if (!second_kept && !unit_matches_window(block, flash_unit_size)) return false;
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
