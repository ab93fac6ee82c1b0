// The board's MAC code record: "$MA", a length byte N counting the whole
// record, N - 4 code bytes. It starts at an even offset of the region
// searched. Regions are segment:offset in real-mode memory: a 64 KiB DOS
// block, or an 8 KiB chunk of one, or the transfer window.
#pragma once

#include <stdint.h>

namespace kovrom {

struct MacTagPlace {
    bool found = false;
    uint16_t offset = 0;  // from the start of the region
    uint8_t length = 0;   // N, never 0 for a found record
};

// The first record at the even offsets of the `size` bytes at
// segment:start (size at most 0x10000). A record whose N is 0 is absent.
MacTagPlace find_mac_tag(uint16_t segment, uint16_t start, uint32_t size);

// The board's record into saved_mac_tag. The store holds 32 bytes: a longer
// record keeps its first 32, and a record cut by the end of the region only
// the bytes inside it; the rest of the store keeps its blanks.
void save_board_mac_tag(uint16_t segment, uint16_t start, uint32_t size, MacTagPlace place);

// The update's program pass: saved_mac_tag over the image's record in the
// 64 KiB block, as many bytes as the image's N says (the store's blanks
// past a shorter board record), never more than the store holds or than
// the block has room for. No record in the image: nothing changes. The
// place and the count are kept for the verification.
void carry_mac_tag(uint16_t block);

// The verification of the 8 KiB chunk at block offset `chunk_start` of the
// top 64 KiB, its file side at segment:offset: the part of the record that
// carry_mac_tag last wrote which lies in this chunk, the same bytes at the
// same place. A record across a chunk boundary is so compared in both
// chunks, and a flash record that differs from what was written fails the
// comparison. Without a carried record nothing changes.
void carry_mac_into_file_chunk(uint16_t file_segment, uint16_t file_offset, uint32_t chunk_start);

// The N - 4 code bytes of the record at segment:offset, two hexadecimal
// digits and a blank each; none for N of 4 or less, and never more than the
// `available` bytes of the record's region allow.
void print_mac_code(uint16_t segment, uint16_t offset, uint32_t available);

}  // namespace kovrom
