// File work through DOS handle calls on the one name from the command line.
#include "kovrom/run/rom_file.h"

#include "kovrom/machine.h"
#include "kovrom/run/console.h"
#include "kovrom/run/progress.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t open_read_only = 0x00;  // read access, compatibility sharing
constexpr uint8_t seek_from_start = 0;
constexpr uint8_t seek_from_end = 2;

// Sizes do not rise with the digit: '5' is 384 KiB, less than the 512 KiB of '3', so they are
// looked up, not computed.
struct SizeCode {
    uint8_t code;
    uint32_t flash_size;
};

// The ASCII size digit of the firmware; the row with code 0 ends the table.
constexpr SizeCode size_codes[] = {
    {'2', 0x40000},   // 256 KiB
    {'3', 0x80000},   // 512 KiB
    {'4', 0x100000},  // 1 MiB
    {'5', 0x60000},   // 384 KiB
    {0, 0},
};

// The transfer buffer's bytes at `buffer_offset` from the window's start, or
// null when `count` bytes from there would leave the buffer.
uint8_t* transfer_piece(uint16_t buffer_offset, uint16_t count) {
    TransferBuffer& transfer = run.transfer;
    // Added in 32 bits so that a large offset cannot wrap past the check. With the window at
    // 0x1000, offset 0x3000 and count 0x1000 end at 0x5000, beyond 0x4000, and give null.
    uint32_t start = static_cast<uint32_t>(transfer.window_offset) + buffer_offset;
    if (start + count > transfer_buffer_size) return nullptr;
    return transfer.transfer_buffer + start;
}

bool read_full(uint16_t handle, uint16_t buffer_offset, uint16_t count) {
    uint8_t* destination = transfer_piece(buffer_offset, count);
    if (destination == nullptr) return false;
    machine::DosResult result = machine::dos_read(handle, destination, count);
    // At the end of the file DOS reports success with fewer bytes, so the count is compared too.
    return result.ok && result.value == count;
}

}  // namespace

// Each message is set pending before the step it belongs to, so a failing step just returns false.
// After success the size message is still pending, and the caller has to replace it.
bool open_rom_file() {
    RomFile& file = run.rom_file;
    run.pending_message = Message::file_not_found;
    machine::DosResult opened = machine::dos_open(file.file_name, open_read_only);
    if (!opened.ok) return false;
    file.main_handle = opened.value;
    // Recorded before the seeks, so that a failed seek still leaves the handle known as open.
    file.main_handle_open = true;

    run.pending_message = Message::get_file_size_fail;
    uint32_t end = 0;
    uint32_t start = 0;
    // The position reached by seeking 0 bytes from the end is the file size. The second seek
    // rewinds, so the first read starts at byte 0.
    if (!machine::dos_seek(file.main_handle, seek_from_end, 0, &end)) return false;
    if (!machine::dos_seek(file.main_handle, seek_from_start, 0, &start)) return false;
    file.file_size = end;

    print_message(Message::rom_size_label);
    print_hex32_h(file.file_size);
    return true;
}

uint32_t flash_size_for_code(uint8_t rom_size_code) {
    // An unknown code stops at the last row and returns its size, 0.
    const SizeCode* row = size_codes;
    while (row->code != 0 && row->code != rom_size_code) ++row;
    return row->flash_size;
}

bool check_rom_size() {
    RomFile& file = run.rom_file;
    file.flash_size = flash_size_for_code(run.rom_size_code);
    run.progress.mark_interval = mark_interval(file.flash_size);
    // Without the test for 0, an empty file would match a code that has no size.
    return file.flash_size != 0 && file.file_size == file.flash_size;
}

bool read_rom_piece(uint16_t buffer_offset, uint16_t count) {
    return run.rom_file.main_handle_open &&
           read_full(run.rom_file.main_handle, buffer_offset, count);
}

bool read_rom_piece_far(uint16_t segment, uint16_t offset, uint16_t count) {
    if (!run.rom_file.main_handle_open) return false;
    // No bounds are checked here, unlike in the transfer buffer: the caller must own `count` bytes
    // from segment:offset on.
    machine::DosResult result =
        machine::dos_read_far(run.rom_file.main_handle, segment, offset, count);
    return result.ok && result.value == count;
}

bool seek_rom_file(uint32_t offset) {
    uint32_t position = 0;
    return run.rom_file.main_handle_open &&
           machine::dos_seek(run.rom_file.main_handle, seek_from_start,
                             static_cast<int32_t>(offset), &position);
}

bool open_second_handle(uint16_t* handle) {
    machine::DosResult opened = machine::dos_open(run.rom_file.file_name, open_read_only);
    // `*handle` is written on success only; after a failure the caller has nothing to close.
    if (opened.ok) *handle = opened.value;
    return opened.ok;
}

bool read_second_piece(uint16_t handle, uint16_t buffer_offset, uint16_t count) {
    return read_full(handle, buffer_offset, count);
}

void close_second_handle(uint16_t handle) {
    machine::dos_close(handle);
}

bool create_save_file() {
    RomFile& file = run.rom_file;
    run.pending_message = Message::cannot_create_file;
    if (file.main_handle_open) {  // the exit closes one main handle only
        machine::dos_close(file.main_handle);
        // Cleared before the create, so that if it fails the closed handle is not used or closed
        // again.
        file.main_handle_open = false;
    }
    machine::DosResult created = machine::dos_create(file.file_name);
    if (!created.ok) return false;
    file.main_handle = created.value;
    file.main_handle_open = true;
    return true;
}

bool write_save_piece(const void* data, uint16_t count) {
    if (!run.rom_file.main_handle_open) return false;
    machine::DosResult written = machine::dos_write(run.rom_file.main_handle, data, count);
    // On a full disk DOS reports success but writes fewer bytes, which only the count reveals.
    return written.ok && written.value == count;
}

}  // namespace kovrom
