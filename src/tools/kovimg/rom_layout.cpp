/*
 * Turns command-line text into numbers and bytes, and reads, writes and searches the records of a
 * ROM image. No function keeps state: the two size lookups share one constant table, and
 * checksum_field builds on find_signature. Lookups report a miss through their return value, while
 * the parsers throw std::invalid_argument. Except in find_mac_record, spans are indexed without a
 * bounds check, so the caller must pass a buffer long enough.
 */
#include "rom_layout.h"

#include <cstdio>
#include <stdexcept>

namespace kovimg {
namespace {

struct SizeCode {
    uint8_t code;
    uint32_t size;
};
// Codes are ASCII digits, not small integers: 0x40000 pairs with '2', which is 0x32.
constexpr SizeCode size_codes[] = {
    {'0', 0x10000}, {'1', 0x20000}, {'2', 0x40000}, {'3', 0x80000}, {'4', 0x100000},
};

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<uint8_t> size_code_for(uint32_t size) {
    for (const SizeCode& row : size_codes)
        if (row.size == size) return row.code;
    return std::nullopt;
}

uint32_t size_for_code(uint8_t code) {
    for (const SizeCode& row : size_codes)
        if (row.code == code) return row.size;
    return 0;
}

uint32_t read_le32(std::span<const uint8_t> bytes, size_t at) {
    // The top byte is widened first because shifting a promoted int by 24 could reach its sign
    // bit.
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t{bytes[at + 3]} << 24;
}

void write_le32(std::span<uint8_t> bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t boot_block_sum(std::span<const uint8_t> top, uint32_t boot_block_size) {
    // Whole 32-bit words are summed, so a remainder below four bytes is left out; the cap keeps
    // the reads inside the top block.
    const uint32_t covered = std::min<uint32_t>(boot_block_size, top_block_size) / 4;
    uint32_t sum = 0;
    for (uint32_t i = 0; i < covered; ++i) sum += read_le32(top, 4 * i);
    // Unsigned wraparound makes this the value that brings the sum to zero: a sum of 0xFFFFFFF0
    // gives 0x10.
    return 0u - sum;
}

std::optional<uint16_t> find_signature(std::span<const uint8_t> top, std::string_view signature) {
    // Only offsets divisible by four are tried and the lowest match wins. std::equal does not
    // check the end of top, which must reach past the last candidate.
    for (uint32_t at = 0; at < last_signature_position; at += 4)
        if (std::equal(signature.begin(), signature.end(), top.begin() + at))
            return static_cast<uint16_t>(at);
    return std::nullopt;
}

uint16_t checksum_field(std::span<const uint8_t> top) {
    if (auto tag = find_signature(top, "$BCS")) return static_cast<uint16_t>(*tag + 4);
    return default_checksum_field;
}

std::optional<MacRecord> find_mac_record(std::span<const uint8_t> region) {
    // Records are sought at even offsets, with room for the three-letter tag and its length byte.
    for (size_t at = 0; at + 4 <= region.size(); at += 2) {
        if (region[at] != '$' || region[at + 1] != 'M' || region[at + 2] != 'A') continue;
        // A zero length ends the whole search, so a later record is not considered.
        if (region[at + 3] == 0) return std::nullopt;
        return MacRecord{static_cast<uint16_t>(at), region[at + 3]};
    }
    return std::nullopt;
}

uint32_t parse_number(std::string_view text) {
    if (text.empty()) throw std::invalid_argument("an empty number");
    uint32_t scale = 0;
    std::string_view digits = text;
    // K and M are not hexadecimal digits, so the suffix alone tells a decimal count from a
    // hexadecimal number: "10K" is 10240, but "10" is 16.
    if (digits.back() == 'K' || digits.back() == 'k') scale = 1024;
    if (digits.back() == 'M' || digits.back() == 'm') scale = 1024 * 1024;
    if (scale != 0) {
        digits.remove_suffix(1);
        uint64_t count = 0;
        if (digits.empty()) throw std::invalid_argument("'" + std::string(text) + "' has no count");
        for (char c : digits) {
            if (c < '0' || c > '9')
                throw std::invalid_argument("'" + std::string(text) + "' is not a size");
            count = count * 10 + static_cast<uint64_t>(c - '0');
            // Checking after each digit refuses a large count before the 64-bit product can
            // overflow; "256K" passes and yields 0x40000.
            if (count * scale > 0xFFFFFFFFu)
                throw std::invalid_argument("'" + std::string(text) + "' is too large");
        }
        return static_cast<uint32_t>(count * scale);
    }
    if (digits.starts_with("0x") || digits.starts_with("0X")) digits.remove_prefix(2);
    // Eight digits fill 32 bits exactly, so the shifts below lose nothing.
    if (digits.empty() || digits.size() > 8)
        throw std::invalid_argument("'" + std::string(text) + "' is not a hexadecimal number");
    uint32_t value = 0;
    for (char c : digits) {
        const int v = hex_value(c);
        if (v < 0)
            throw std::invalid_argument("'" + std::string(text) + "' is not a hexadecimal number");
        value = value << 4 | static_cast<uint32_t>(v);
    }
    return value;
}

uint8_t parse_byte(std::string_view text) {
    // A lone character stands for its own code, so "8" gives 0x38, while "08" falls through to
    // parse_number and gives 8.
    if (text.size() == 1) return static_cast<uint8_t>(text[0]);
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'')
        return static_cast<uint8_t>(text[1]);
    const uint32_t value = parse_number(text);
    if (value > 0xFF) throw std::invalid_argument("'" + std::string(text) + "' is not a byte");
    return static_cast<uint8_t>(value);
}

std::vector<uint8_t> parse_hex_bytes(std::string_view text) {
    std::vector<uint8_t> bytes;
    std::string digits;
    // Separators are dropped before pairing and may stand anywhere: "00:1A-2b" becomes 00 1A 2B.
    // Empty text gives no bytes.
    for (char c : text)
        if (c != ':' && c != '-' && c != ' ') digits += c;
    if (digits.size() % 2 != 0)
        throw std::invalid_argument("'" + std::string(text) + "' has an odd number of digits");
    for (size_t i = 0; i < digits.size(); i += 2) {
        const int high = hex_value(digits[i]);
        const int low = hex_value(digits[i + 1]);
        if (high < 0 || low < 0)
            throw std::invalid_argument("'" + std::string(text) + "' is not hexadecimal bytes");
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    return bytes;
}

std::string hex(uint32_t value, int digits) {
    char text[16];
    // The width is a minimum: 0x1F with four digits gives "001F", and a longer value is not
    // shortened to fit.
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

}  // namespace kovimg
