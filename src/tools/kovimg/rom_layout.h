// The records a ROM image carries in its top 64 KiB (the part the firmware
// sees as segment F000) and the numbers kovimg reads on its command line.
// Written from the image format's description, not from the utility.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kovimg {

inline constexpr uint32_t top_block_size = 0x10000;
// The largest flash part any board carries: no image is larger.
inline constexpr uint32_t largest_flash_size = 0x100000;
inline constexpr uint32_t unit_size = 0x1000;  // the flash is erased and written in 4 KiB units
inline constexpr uint16_t size_code_offset = 0xF479;
inline constexpr uint16_t class_offset = 0xF409;
inline constexpr uint8_t checksum_class = 0x38;
inline constexpr uint16_t default_checksum_field = 0xFF50;
inline constexpr uint16_t last_signature_position = 0xFFFC;  // a signature here is not found

// Where kovimg puts records when the command line does not say.
inline constexpr uint16_t default_identity_offset = 0xF100;
inline constexpr uint16_t default_mac_offset = 0xF600;
inline constexpr uint16_t default_rup_offset = 0xF500;
inline constexpr uint16_t default_c7s_offset = 0xF510;
inline constexpr uint16_t default_hts_offset = 0xF520;
inline constexpr uint16_t parameter_area_size = 13;

// The firmware's ASCII size code for an image size; nullopt for none.
std::optional<uint8_t> size_code_for(uint32_t size);
uint32_t size_for_code(uint8_t code);  // 0 for a code with no size

// Image offset of F000:offset (the top 64 KiB).
inline uint32_t image_offset(uint32_t image_size, uint16_t f000_offset) {
    return image_size - top_block_size + f000_offset;
}

uint32_t read_le32(std::span<const uint8_t> bytes, size_t at);
void write_le32(std::span<uint8_t> bytes, size_t at, uint32_t value);

// The two's complement of the sum of the boot_block_size / 4 words at the
// start of the top 64 KiB (at most the whole block): 0 when it holds.
uint32_t boot_block_sum(std::span<const uint8_t> top, uint32_t boot_block_size);

// "_TG_" block, "$BCS" field, "$MA" record and service signatures in the
// top 64 KiB, as the firmware and the utility find them.
std::optional<uint16_t> find_signature(std::span<const uint8_t> top, std::string_view signature);
uint16_t checksum_field(std::span<const uint8_t> top);
struct MacRecord {
    uint16_t offset = 0;  // in the region searched
    uint8_t length = 0;   // the whole record, header included
};
std::optional<MacRecord> find_mac_record(std::span<const uint8_t> region);

// A number from the command line: hexadecimal (an optional 0x), or a count
// of KiB or MiB with K or M ("256K", "1M"). Throws std::invalid_argument.
uint32_t parse_number(std::string_view text);
// "8", "'8'" or "0x38" (two hex digits): one byte.
uint8_t parse_byte(std::string_view text);
std::vector<uint8_t> parse_hex_bytes(std::string_view text);

std::string hex(uint32_t value, int digits);

}  // namespace kovimg
