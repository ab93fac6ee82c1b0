#include "kovrom/paths/verify_flash.h"

#include <stdint.h>

#include "kovrom/machine.h"
#include "kovrom/run/console.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint16_t chunk_size = 0x2000;

// The file's chunk in the buffer's first half, the flash's in the second.
constexpr uint16_t file_half = 0;
constexpr uint16_t flash_half = chunk_size;

// Bytes of the chunk after the first differing one; -1 when they agree.
int32_t bytes_after_difference(const uint8_t* file, const uint8_t* flash) {
    for (uint16_t i = 0; i < chunk_size; ++i)
        if (file[i] != flash[i]) return chunk_size - 1 - i;
    return -1;
}

// The reserved chunks are counted down on the verification's own count, so
// the chosen area stays as the passes left it.
bool compare_chunks(uint16_t handle) {
    uint8_t* buffer = run.transfer.transfer_buffer;
    const uint32_t reserved_address = 0u - run.reserved.reserved_start;
    uint32_t reserved_count = run.reserved.reserved_length;
    for (uint32_t d = run.rom_file.file_size; d >= chunk_size; d -= chunk_size) {
        const uint32_t chunk = 0u - d;
        machine::phys_read_block(chunk, buffer + flash_half, chunk_size);
        // A verify that could not read the file has verified nothing.
        if (!read_second_piece(handle, file_half, chunk_size)) {
            run.pending_message = Message::read_file_fail;
            return false;
        }
        if (chunk >= reserved_address && reserved_count != 0) {
            reserved_count = reserved_count > chunk_size ? reserved_count - chunk_size : 0;
            continue;
        }
        const int32_t after = bytes_after_difference(buffer + file_half, buffer + flash_half);
        if (after >= 0) {
            print_hex16_blank(static_cast<uint16_t>(after));
            return false;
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
