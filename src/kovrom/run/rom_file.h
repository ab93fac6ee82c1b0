// The ROM file: opening it, its size against the flash size, and the rules
// by which the update, verify, identity-check and save steps use files.
// Every file is named by run.rom_file.file_name, exactly as typed.
#pragma once

#include <stdint.h>

namespace kovrom {

// Opens the ROM file read-only as the main handle, takes its size and
// prints "ROM Size : " with it. Leaves "File not found!" or "Get File size
// fail!" pending on failure.
bool open_rom_file();

// Sets flash_size (and the progress bar's mark interval) from
// rom_size_code; true when the file is exactly that size. A code with no
// size never matches. The caller leaves "File size not mach!" pending.
bool check_rom_size();

// The ROM size a size code stands for, 0 for a code with no size.
uint32_t flash_size_for_code(uint8_t rom_size_code);

// Reads `count` bytes of the main file into the transfer buffer at
// `buffer_offset` from the transfer window's start. A failed read, a short
// read, or a piece that would not fit the buffer is a failure.
bool read_rom_piece(uint16_t buffer_offset, uint16_t count);
// The same from the main file into a DOS memory block.
bool read_rom_piece_far(uint16_t segment, uint16_t offset, uint16_t count);
// Moves the main file's position to `offset` from the start.
bool seek_rom_file(uint32_t offset);

// A second read-only handle on the same file, with its own position, for a
// check or a verification pass that closes it itself.
bool open_second_handle(uint16_t* handle);
bool read_second_piece(uint16_t handle, uint16_t buffer_offset, uint16_t count);
void close_second_handle(uint16_t handle);

// Save file: leaves "Can't creat file !" pending, creates (or truncates)
// the file and makes it the main handle, which the exit closes.
bool create_save_file();
// Writes one piece of the save; a DOS error or a short write is a failure.
bool write_save_piece(const void* data, uint16_t count);

}  // namespace kovrom
