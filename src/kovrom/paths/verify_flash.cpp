#include "kovrom/paths/verify_flash.h"

#include <stdint.h>

#include "kovrom/machine.h"
#include "kovrom/run/console.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/reserved_area.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

// The file's chunk in the buffer's first half, the flash's in the second.
constexpr uint16_t file_half = 0;
constexpr uint16_t flash_half = verify_chunk_size;

// Bytes of the chunk after the first differing one among the chunk's
// `length` bytes from `from`; -1 when they agree.
int32_t bytes_after_difference(const uint8_t* file, const uint8_t* flash, uint16_t from,
                               uint16_t length) {
    for (uint16_t i = from; i < from + length; ++i)
        if (file[i] != flash[i]) return verify_chunk_size - 1 - i;
    return -1;
}

// Each chunk holds two units: the one at top distance d, then d - 0x1000.
// The units the passes reserved are never compared.
bool compare_chunks(uint16_t handle) {
    uint8_t* buffer = run.transfer.transfer_buffer;
    for (uint32_t d = run.rom_file.file_size; d >= verify_chunk_size; d -= verify_chunk_size) {
        machine::phys_read_block(0u - d, buffer + flash_half, verify_chunk_size);
        // A verify that could not read the file has verified nothing.
        if (!read_second_piece(handle, file_half, verify_chunk_size)) {
            run.pending_message = Message::read_file_fail;
            return false;
        }
        for (uint16_t unit = 0; unit < verify_chunk_size; unit += flash_unit_size) {
            if (unit_reserved(run.reserved, d - unit)) continue;
            const int32_t after = bytes_after_difference(buffer + file_half, buffer + flash_half,
                                                         unit, flash_unit_size);
            if (after >= 0) {
                print_hex16_blank(static_cast<uint16_t>(after));
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool verify_flash() {
    print_message(Message::verify_rom_data_now);
    run.pending_message = Message::file_not_found;
    uint16_t handle = 0;
    if (!open_second_handle(&handle)) return false;
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    // The halves are counted from the buffer's start; only the service path
    // ever moves the transfer window.
    run.transfer.window_offset = 0;
    const bool same = compare_chunks(handle);
    close_second_handle(handle);
    return same;
}

}  // namespace kovrom
