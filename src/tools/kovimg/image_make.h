// kovimg make: a ROM image with the records the utility and the firmware
// read, each where the command line puts it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovimg {

struct IdentityRecipe {
    std::string identity;  // four bytes, compared as they stand
    std::string version;   // three ASCII decimal digits (the utility reads any bytes)
    uint16_t offset = 0;   // F000 offset of the "_TG_" tag, a multiple of 4
};

struct ChecksumRecipe {
    std::optional<uint16_t> tag_offset;  // "$BCS" here, the field after it; none: field at FF50
    uint32_t boot_block_size = 0x10000;
    bool wrong = false;  // store a value that does not make the words add up to 0
};

struct MacRecipe {
    std::vector<uint8_t> code;
    uint16_t offset = 0;            // F000 offset of "$MA"
    std::optional<uint8_t> length;  // the length byte; default code bytes + 4
};

struct ImageRecipe {
    uint32_t size = 0x40000;
    std::optional<uint8_t> size_code;  // default: the code of the size
    uint8_t firmware_class = 'A';
    uint8_t fill = 0xFF;
    std::optional<uint32_t> random_seed;  // seeded random contents instead of the fill
    std::optional<IdentityRecipe> identity;
    std::optional<MacRecipe> mac;
    std::optional<uint16_t> rup_port;  // "$RUP" and its port word
    bool c7s = false;
    bool hts = false;  // "$HTS" and a 13-byte parameter area of zeros
    std::optional<ChecksumRecipe> checksum;
};

// Throws std::invalid_argument for a recipe no image can have (a size that is
// no multiple of 64 KiB, records that overlap or leave the top 64 KiB).
std::vector<uint8_t> make_image(const ImageRecipe& recipe);

}  // namespace kovimg
