// The K option. The running firmware names its board and version in a
// "_TG_" block in segment F000; the image must carry the same four identity
// bytes at a file offset that is a multiple of 4, with version digits that
// are not lower.
#include "kovrom/checks/firmware_identity.h"

#include "kovrom/machine.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_link.h"

namespace kovrom {
namespace {

constexpr uint16_t firmware_segment = service_table_segment;
constexpr uint16_t search_piece = 0x2000;  // the file is searched 8 KiB at a time
// The firmware's 12-byte block: the tag, the identity right after it, one
// byte, then the digits; offsets here are from the end of the tag.
constexpr uint16_t tag_digits_offset = 5;
constexpr uint16_t block_after_tag = 8;
// In the file: the identity, one byte, three digits.
constexpr uint32_t file_digits_offset = 5;
constexpr uint32_t file_block_size = 8;

// Digits as bytes minus '0' modulo 256; nothing tests that they are digits.
uint16_t version_of(const uint8_t digits[3]) {
    auto value = [](uint8_t digit) { return static_cast<uint8_t>(digit - '0'); };
    return static_cast<uint16_t>(100 * value(digits[0]) + 10 * value(digits[1]) + value(digits[2]));
}

const uint8_t* search_buffer() {
    return run.transfer.transfer_buffer + run.transfer.window_offset;
}

// The running firmware's identity and version. A tag whose block would run
// past the end of segment F000 has no block behind it.
bool read_firmware_block(uint8_t identity[4], uint16_t* version) {
    uint16_t after = 0;
    uint16_t word = 0;
    if (!find_firmware_signature("_TG_", &after, &word)) return false;
    if (after > 0x10000 - block_after_tag) return false;
    uint8_t digits[3];
    machine::far_read_block(firmware_segment, after, identity, 4);
    machine::far_read_block(firmware_segment, static_cast<uint16_t>(after + tag_digits_offset),
                            digits, 3);
    *version = version_of(digits);
    return true;
}

uint16_t piece_length(uint32_t start) {
    const uint32_t left = run.rom_file.file_size - start;
    return left < search_piece ? static_cast<uint16_t>(left) : search_piece;
}

bool identity_at(const uint8_t* piece, uint16_t offset, const uint8_t identity[4]) {
    for (uint8_t i = 0; i < 4; ++i)
        if (piece[offset + i] != identity[i]) return false;
    return true;
}

// The three digits at file offset `at`: from the piece in the buffer (file
// offset `start`, `length` bytes), and those past it from the next piece.
bool take_digits(uint16_t handle, uint32_t start, uint16_t length, uint32_t at, uint8_t digits[3]) {
    uint8_t taken = 0;
    for (; taken < 3 && at + taken < start + length; ++taken)
        digits[taken] = search_buffer()[at + taken - start];
    if (taken == 3) return true;
    const uint32_t next = start + length;
    if (!read_second_piece(handle, 0, piece_length(next))) return false;
    for (; taken < 3; ++taken) digits[taken] = search_buffer()[at + taken - next];
    return true;
}

// Searches the file from its start for the identity and reads the version
// digits after it. A read error ends the search as the end of the file
// does; a match whose digits would lie past the end of the file is no
// complete identity and is not found either.
bool find_file_version(uint16_t handle, const uint8_t identity[4], uint16_t* version) {
    const uint32_t size = run.rom_file.file_size;
    for (uint32_t start = 0; start < size; start += search_piece) {
        const uint16_t length = piece_length(start);
        if (!read_second_piece(handle, 0, length)) return false;
        for (uint16_t offset = 0; offset + 4u <= length;
             offset = static_cast<uint16_t>(offset + 4)) {
            if (!identity_at(search_buffer(), offset, identity)) continue;
            const uint32_t match = start + offset;
            uint8_t digits[3];
            if (match + file_block_size > size ||
                !take_digits(handle, start, length, match + file_digits_offset, digits))
                return false;
            *version = version_of(digits);
            return true;
        }
    }
    return false;
}

}  // namespace

bool check_firmware_identity() {
    uint16_t handle = 0;
    run.pending_message = Message::file_not_found;
    if (!open_second_handle(&handle)) return false;

    bool accepted = false;
    run.pending_message = Message::bios_tag_not_found;
    uint8_t identity[4];
    uint16_t running_version = 0;
    if (read_firmware_block(identity, &running_version)) {
        run.pending_message = Message::bios_version_id_not_found;
        uint16_t file_version = 0;
        if (find_file_version(handle, identity, &file_version)) {
            run.pending_message = Message::bios_file_older;
            accepted = file_version >= running_version;
        }
    }
    close_second_handle(handle);
    return accepted;
}

}  // namespace kovrom
