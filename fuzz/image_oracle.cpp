#include "image_oracle.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace image_oracle {

Block make_block(FuzzedDataProvider& input) {
    Block block(block_size, input.ConsumeIntegral<uint8_t>());
    const int placements = input.ConsumeIntegralInRange(0, 6);
    // Placements may overlap, and a later one overwrites an earlier one, so a marker can end up
    // damaged or appear several times.
    for (int i = 0; i < placements; ++i) {
        const int kind = input.ConsumeIntegralInRange(0, 2);
        uint32_t at = input.ConsumeIntegral<uint16_t>();
        if (input.ConsumeBool()) at = at & ~3u;
        std::string bytes;
        if (kind == 0) bytes = "$BCS";
        if (kind == 1) {
            bytes = "$MA";
            bytes += static_cast<char>(input.ConsumeIntegral<uint8_t>());
        }
        bytes += input.ConsumeRandomLengthString(48);
        // A placement near the end is cut off there: at FFFEh just the "$B" of "$BCS" lands.
        for (size_t k = 0; k < bytes.size() && at + k < block_size; ++k)
            block[at + k] = static_cast<uint8_t>(bytes[k]);
    }
    return block;
}

uint32_t dword_at(const Block& block, uint32_t at) {
    return uint32_t{block[at]} | uint32_t{block[at + 1]} << 8 | uint32_t{block[at + 2]} << 16 |
           uint32_t{block[at + 3]} << 24;
}

uint16_t checksum_field(const Block& block) {
    // The last offset tried is FFF8h, so the result is at most FFFCh and the 4-byte field still
    // ends inside the block.
    for (uint32_t at = 0; at < 0xFFFC; at += 4)
        if (block[at] == '$' && block[at + 1] == 'B' && block[at + 2] == 'C' &&
            block[at + 3] == 'S')
            return static_cast<uint16_t>(at + 4);
    return 0xFF50;
}

uint32_t words_covered(uint32_t boot_block_size) {
    return std::min(boot_block_size, block_size) & ~3u;
}

uint32_t sum_of_words(const Block& block, uint32_t boot_block_size) {
    uint32_t sum = 0;
    for (uint32_t at = 0; at < words_covered(boot_block_size); at += 4) sum += dword_at(block, at);
    return sum;
}

MacRecord mac_record(const Block& block, uint32_t start, uint32_t size) {
    MacRecord record;
    for (uint32_t p = 0; p + 4 <= size; p += 2) {
        const uint32_t at = start + p;
        if (block[at] == '$' && block[at + 1] == 'M' && block[at + 2] == 'A') {
            record.length = block[at + 3];
            // The first "$MA" ends the search even when its length is 0; a later record is not
            // considered.
            record.found = record.length != 0;
            record.offset = p;
            return record;
        }
    }
    return record;
}

Block saved_store(const Block& board, uint32_t start, uint32_t size, const MacRecord& record) {
    Block store(mac_store_size, ' ');
    store[0] = '$';
    store[1] = 'M';
    store[2] = 'A';
    store[3] = mac_store_size;
    // The length counts from the '$', header included. A record of length 6 replaces store[0] to
    // store[5], so the 20h at store[3] becomes 6 and 26 blanks remain.
    const uint32_t count =
        std::min({uint32_t{record.length}, mac_store_size, size - record.offset});
    for (uint32_t i = 0; i < count; ++i) store[i] = board[start + record.offset + i];
    return store;
}

Block carried_image(const Block& image, const std::optional<Block>& store) {
    Block carried = image;
    const MacRecord record = mac_record(image, 0, block_size);
    if (!store || !record.found) return carried;
    const uint32_t count =
        std::min({uint32_t{record.length}, mac_store_size, block_size - record.offset});
    // The count comes from the image's length byte, but the bytes are the store's, so a count
    // above 3 replaces that length byte too.
    for (uint32_t i = 0; i < count; ++i) carried[record.offset + i] = (*store)[i];
    return carried;
}

uint32_t printed_code_bytes(const Block& block, uint32_t offset, uint32_t available) {
    const uint32_t length = block[(offset + 3) & 0xFFFF];
    // Length 10 with 8 bytes available leaves 4 code bytes, thus 12 characters.
    const uint32_t code = length > 4 && available > 4 ? std::min(length, available) - 4 : 0;
    return 3 * code;
}

bool same_bytes(const uint8_t* a, const uint8_t* b, uint32_t count, uint32_t skip_first,
                uint32_t skip_end) {
    // This cap must come first: std::clamp needs its lower bound not above its upper one.
    skip_first = std::min(skip_first, count);
    skip_end = std::clamp(skip_end, skip_first, count);
    return std::memcmp(a, b, skip_first) == 0 &&
           std::memcmp(a + skip_end, b + skip_end, count - skip_end) == 0;
}

const char* refresh_fault(const Block& carried, const Block& written, bool has_checksum,
                          uint32_t field, uint32_t boot_block_size) {
    if (!same_bytes(written.data(), carried.data(), static_cast<uint32_t>(written.size()),
                    has_checksum ? field : 0, has_checksum ? field + 4 : 0))
        return "the refresh changed a byte outside its field";
    // A field outside the summed words cannot balance them: with a boot block of 2000h bytes and
    // the field at FF50h, the sum is not checked.
    if (has_checksum && field + 4 <= words_covered(boot_block_size) &&
        sum_of_words(written, boot_block_size) != 0)
        return "the refreshed boot block does not sum to 0";
    return nullptr;
}

uint16_t version_number(const uint8_t digits[3]) {
    auto value = [](uint8_t digit) { return static_cast<uint8_t>(digit - '0'); };
    return static_cast<uint16_t>(100 * value(digits[0]) + 10 * value(digits[1]) + value(digits[2]));
}

std::optional<uint32_t> identity_block(const Block& f000) {
    static constexpr uint8_t tag[4] = {'_', 'T', 'G', '_'};
    for (uint32_t at = 0; at < 0xFFFC; at += 4) {
        if (!same_bytes(&f000[at], tag, 4)) continue;
        if (at + identity_block_size > block_size) return std::nullopt;
        return at;
    }
    return std::nullopt;
}

std::optional<kovrom::Message> expected_identity(const Block& f000, std::span<const uint8_t> file) {
    const std::optional<uint32_t> block = identity_block(f000);
    if (!block) return kovrom::Message::bios_tag_not_found;
    const uint8_t* identity = &f000[*block + 4];
    const uint16_t running = version_number(&f000[*block + identity_digits_at]);
    for (size_t at = 0; at + 4 <= file.size(); at += 4) {
        if (!same_bytes(&file[at], identity, 4)) continue;
        if (at + file_identity_size > file.size())
            return kovrom::Message::bios_version_id_not_found;
        if (version_number(&file[at + file_digits_at]) < running)
            return kovrom::Message::bios_file_older;
        return std::nullopt;
    }
    return kovrom::Message::bios_version_id_not_found;
}

bool field_cuts_record(uint32_t field, const MacRecord& record) {
    // Both ranges are half-open: a record at 100h of length 8 is cut by a field at 104h, not by
    // one at 108h.
    return record.found && field < record.offset + record.length && record.offset < field + 4;
}

}  // namespace image_oracle
