// What the image checks must give, computed from the bytes alone: the
// expected values both image-check harnesses compare the core's answers
// with. Nothing here asks the utility; each function restates the firmware
// format, not the code that reads it.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "kovrom/run/messages.h"

namespace image_oracle {

inline constexpr uint32_t block_size = 0x10000;
inline constexpr uint32_t chunk_size = 0x2000;  // the verification compares 8 KiB at a time
inline constexpr uint32_t mac_store_size = 32;  // the utility keeps at most 32 bytes of a record

using Block = std::vector<uint8_t>;

// A 64 KiB block from the input: a fill byte, then placements of "$BCS", a
// "$MA" record with its length byte, or raw bytes, each followed by input
// bytes, at an offset of the input's (4-aligned when the input says so).
Block make_block(FuzzedDataProvider& input);

uint32_t dword_at(const Block& block, uint32_t at);

// The checksum field: just behind the first "$BCS" at an offset divisible by
// 4 below FFFCh, else FF50h.
uint16_t checksum_field(const Block& block);

// The sum of the little-endian dwords of the boot block as the top 64 KiB
// holds it: boot_block_size / 4 dwords from offset 0, never past the block.
uint32_t sum_of_words(const Block& block, uint32_t boot_block_size);
uint32_t words_covered(uint32_t boot_block_size);

// A "$MA" record: at an even offset of the region, its header (4 bytes)
// inside the region; found only when its length byte is not 0.
struct MacRecord {
    bool found = false;
    uint32_t offset = 0;  // from the start of the region
    uint8_t length = 0;
};
MacRecord mac_record(const Block& block, uint32_t start, uint32_t size);

// What is wrong with the block after the checksum refresh, or nullptr: the
// refresh may change only the 4-byte field (class 38h firmware, `field`),
// and a field inside the covered words leaves the boot block summing to 0.
const char* refresh_fault(const Block& carried, const Block& written, bool has_checksum,
                          uint32_t field, uint32_t boot_block_size);

// Whether the 4-byte checksum field at `field` overlaps `record`. The
// refreshed checksum then cuts the carried record as written, while the
// verification's file side puts the whole record over the patched field, so
// such an image fails its verification (tests/scenario/image_checks_test.cpp
// shows the whole run): only a layout where the two stay apart must verify.
bool field_cuts_record(uint32_t field, const MacRecord& record);

// The 32-byte store after the board's record was saved: "$MA", 20h and
// blanks, overlaid by the record's first bytes (at most 32, none past the
// region's end).
Block saved_store(const Block& board, uint32_t start, uint32_t size, const MacRecord& record);

// The image block after the board's store was carried into its record: as
// many bytes as the image's length byte says, at most 32 and none past the
// block. No board record or no image record: the image unchanged.
Block carried_image(const Block& image, const std::optional<Block>& store);

// The bytes the printed MAC code shows for the record at `offset` of a
// region of `available` bytes: three characters per code byte.
uint32_t printed_code_bytes(const Block& block, uint32_t offset, uint32_t available);

// ---- the K option's identity check ----------------------------------------

// The firmware's block in segment F000: "_TG_", four identity bytes, one
// byte, three version digits.
inline constexpr uint32_t identity_block_size = 12;
inline constexpr uint32_t identity_digits_at = 9;
// In the image: the identity, one byte, the three digits.
inline constexpr uint32_t file_identity_size = 8;
inline constexpr uint32_t file_digits_at = 5;
// The check reads the image in pieces of this size.
inline constexpr uint32_t identity_piece = 0x2000;

// 100 x d1 + 10 x d2 + d3, each digit its byte minus '0' modulo 256.
uint16_t version_number(const uint8_t digits[3]);

// The offset of the firmware's block: the first "_TG_" at a multiple of 4
// below FFFCh; none when there is no such tag or its 12 bytes would pass
// the segment's end.
std::optional<uint32_t> identity_block(const Block& f000);

// What the check answers for the segment and the image bytes it can read
// (the whole file, or those before a read error, which ends the search as
// the end of the file does): nothing when it accepts, else the refusal. The
// identity counts at the first multiple of 4 of the file where its four
// bytes stand; a match whose digits would lie past the readable end is no
// identity found.
std::optional<kovrom::Message> expected_identity(const Block& f000, std::span<const uint8_t> file);

// Byte comparisons of the harnesses, kept out of their instrumented code:
// whether a[i] == b[i] for every i in [0, count) outside [skip_first,
// skip_end).
bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t count, uint32_t skip_first = 0,
                uint32_t skip_end = 0);

}  // namespace image_oracle
