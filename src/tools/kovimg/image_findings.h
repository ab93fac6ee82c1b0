// kovimg inspect: what the utility and the firmware find in an image.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace kovimg {

struct FoundSignature {
    std::string name;
    uint16_t offset = 0;           // F000 offset of its first byte
    std::optional<uint16_t> word;  // $RUP: the port word after it
};

struct Inspection {
    uint32_t size = 0;
    std::optional<uint8_t> fitting_size_code;  // the code that names this size
    uint8_t size_code = 0;                     // the byte at F479
    uint8_t firmware_class = 0;                // the byte at F409

    // "_TG_" block in the top 64 KiB.
    struct Identity {
        uint16_t tag_offset = 0;
        std::string identity;
        std::string digits;
        unsigned version = 0;  // digits as bytes minus '0' modulo 256
        // Where the K option's search of the whole file meets these four
        // bytes first, and the version it reads there (none: digits past the end).
        std::optional<uint32_t> file_match;
        std::optional<unsigned> file_version;
    };
    std::optional<Identity> identity;

    struct Checksum {
        std::optional<uint16_t> tag_offset;  // "$BCS"; none: the field at FF50
        uint16_t field_offset = 0;
        uint32_t stored = 0;
        uint32_t boot_block_size = 0;
        bool holds = false;
    };
    Checksum checksum;

    struct Mac {
        uint16_t offset = 0;
        uint8_t length = 0;
        std::vector<uint8_t> code;  // the code bytes inside the image
    };
    std::optional<Mac> mac;
    std::vector<FoundSignature> signatures;
};

// The image's size must be a non-zero multiple of 64 KiB; throws
// std::invalid_argument otherwise.
Inspection inspect_image(std::span<const uint8_t> image, uint32_t boot_block_size);

std::string inspection_text(const Inspection& inspection);
nlohmann::json inspection_json(const Inspection& inspection);

unsigned version_number(std::string_view digits);

}  // namespace kovimg
