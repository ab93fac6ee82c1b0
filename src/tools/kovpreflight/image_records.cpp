/*
 * Finds the MAC records of the board and the image in their top blocks and builds the bytes an
 * update would write. From the firmware class, the path and the records present it decides whether
 * the checksum gate applies, whether the utility asks first and whether the record is carried. The
 * carried record goes into the copy before the checksum is refreshed, so the sum is taken over the
 * final bytes.
 */
#include "image_records.h"

#include <algorithm>
#include <cstdio>

#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {

constexpr uint32_t top_block = kovimg::top_block_size;
// The utility's store of one record: "$MA", its length byte, 28 code bytes,
// preset to blanks; a record is carried through it.
constexpr size_t record_store = 32;
constexpr uint8_t blank = 0x20;

std::span<const uint8_t> top_of(std::span<const uint8_t> bytes) {
    return bytes.size() < top_block ? bytes : bytes.last(top_block);
}

// The board's record through the store, over the image's record for the
// image's length (at most the store).
void carry_record(const std::vector<uint8_t>& before, const MacRecordSeen& board,
                  const MacRecordSeen& image, uint32_t image_base, std::vector<uint8_t>& written) {
    // The image's record length decides how much is written. A board record of 10 bytes going into
    // one of 32 leaves 22 blanks after it; the other way round, just the first 10 bytes arrive.
    // The length byte is part of what is copied.
    uint8_t store[record_store];
    std::fill(std::begin(store), std::end(store), blank);
    const auto board_top = top_of(before);
    const uint32_t board_at =
        board.address - static_cast<uint32_t>(0x1'0000'0000ull - board_top.size());
    const size_t board_length =
        std::min({size_t{board.length}, record_store, board_top.size() - board_at});
    std::copy_n(board_top.begin() + board_at, board_length, store);
    const uint32_t image_at = image.address - static_cast<uint32_t>(0x1'0000'0000ull - top_block);
    const size_t image_length =
        std::min({size_t{image.length}, record_store, size_t{top_block - image_at}});
    std::copy_n(store, image_length, written.begin() + image_base + image_at);
}

}  // namespace

std::optional<MacRecordSeen> mac_record(std::span<const uint8_t> bytes) {
    const auto top = top_of(bytes);
    const auto found = kovimg::find_mac_record(top);
    if (!found) return std::nullopt;
    MacRecordSeen r;
    r.address = static_cast<uint32_t>(0x1'0000'0000ull - top.size()) + found->offset;
    r.length = found->length;
    // The length counts from the start of the record, so 10 means 6 code bytes after the 4 of
    // "$MA" and the length itself. A record that runs past the end is cut there.
    const size_t first = found->offset + 4u;
    const size_t end = std::min<size_t>(found->offset + size_t{found->length}, top.size());
    if (end > first) r.code.assign(top.begin() + first, top.begin() + end);
    // all_of is true for an empty range, so a record without code bytes counts as a placeholder
    // too.
    r.placeholder =
        std::all_of(r.code.begin(), r.code.end(), [](uint8_t b) { return b == 0xFF; }) ||
        std::all_of(r.code.begin(), r.code.end(), [](uint8_t b) { return b == 0x00; }) ||
        std::all_of(r.code.begin(), r.code.end(), [](uint8_t b) { return b == blank; });
    return r;
}

RecordFindings find_records(const std::vector<uint8_t>& before, const std::vector<uint8_t>& image,
                            uint8_t firmware_class, bool through_service,
                            uint32_t boot_block_size) {
    RecordFindings f;
    f.firmware_class = firmware_class;
    f.board_record = mac_record(before);
    f.image_record = image.size() >= top_block ? mac_record(image) : std::nullopt;
    f.written = image;
    const bool checksum_class = firmware_class == kovimg::checksum_class;
    f.gate_applies = checksum_class && through_service && f.board_record.has_value();
    f.checksum_covers = std::min(boot_block_size, top_block);
    if (image.size() >= top_block) {
        const auto top = top_of(image);
        f.checksum_field =
            static_cast<uint32_t>(0x1'0000'0000ull - top_block) + kovimg::checksum_field(top);
        f.checksum_holds = kovimg::boot_block_sum(top, f.checksum_covers) == 0;
    }
    f.asks_before_writing = through_service && f.board_record && !f.image_record;
    f.carried = through_service && f.board_record && f.image_record;
    // The checksum is refreshed whenever the board's record is carried, even
    // into an image that has no record to take it.
    const bool refresh = checksum_class && through_service && f.board_record;
    // Wraps for an image smaller than the top block, but is not used then: carrying needs an image
    // record, which is looked for just in images of at least that size, and the refresh tests the
    // size itself.
    const uint32_t image_base = static_cast<uint32_t>(image.size() - top_block);
    if (f.carried) carry_record(before, *f.board_record, *f.image_record, image_base, f.written);
    if (refresh && image.size() >= top_block) {
        // The checksum field, zeroed, then the complement of the sum.
        std::span<uint8_t> top(f.written.data() + image_base, top_block);
        const uint16_t field = kovimg::checksum_field(top);
        kovimg::write_le32(top, field, 0);
        kovimg::write_le32(top, field, kovimg::boot_block_sum(top, f.checksum_covers));
    }
    return f;
}

// Two digits for each byte and no separator: 00h, 1Ah becomes "001A".
std::string hex_bytes(std::span<const uint8_t> bytes) {
    std::string text;
    char two[4];
    for (uint8_t b : bytes) {
        std::snprintf(two, sizeof two, "%02X", b);
        text += two;
    }
    return text;
}

}  // namespace kovpreflight
