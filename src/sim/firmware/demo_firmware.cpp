#include "sim/firmware/demo_firmware.h"

#include <cstdio>
#include <cstring>

namespace sim {

namespace {

void put(std::vector<uint8_t>& image, size_t at, const void* bytes, size_t count) {
    std::memcpy(image.data() + at, bytes, count);
}

void put_text(std::vector<uint8_t>& image, size_t at, const char* text) {
    put(image, at, text, std::strlen(text));
}

// ASCII ROM size code the firmware keeps for its own flash size.
uint8_t size_code(uint32_t size) {
    switch (size) {
        case 256 * 1024:
            return '2';
        case 384 * 1024:
            return '5';
        case 512 * 1024:
            return '3';
        case 1024 * 1024:
            return '4';
        default:
            return 0xFF;
    }
}

}  // namespace

std::vector<uint8_t> make_demo_firmware(uint32_t size, uint8_t revision) {
    std::vector<uint8_t> image(size, 0xFF);

    // Module data: a deterministic byte stream per 4 KiB unit, with erased
    // gaps, so that a unit written to the wrong place or left out shows. The
    // top 8 KiB hold the start-up code and the firmware's fixed bytes.
    uint32_t state = 0x2545F491u ^ revision;
    for (uint32_t unit = 0; unit + 0x2000 < size; unit += 0x1000) {
        if ((unit / 0x1000) % 7 == 3) continue;  // free space stays erased
        for (uint32_t i = 0; i < 0x1000; ++i) {
            state = state * 1664525u + 1013904223u;
            image[unit + i] = static_cast<uint8_t>(state >> 24);
        }
    }

    const size_t f000 = size - 0x10000;
    char version[64];
    std::snprintf(version, sizeof version, "KOVROM demo firmware, revision %u", revision);
    put_text(image, f000 + 0xE000, version);
    put_text(image, f000 + 0xE040, "Classic demo board");

    // Start-up stub at E05Bh: CLI, then spin (JMP $).
    const uint8_t stub[] = {0xFA, 0xEB, 0xFE};
    put(image, f000 + 0xE05B, stub, sizeof stub);

    image[f000 + 0xF409] = 'A';
    image[f000 + 0xF479] = size_code(size);

    // Reset vector: JMP FAR F000:E05B, the release date and the model byte.
    const uint8_t reset[] = {0xEA, 0x5B, 0xE0, 0x00, 0xF0};
    put(image, f000 + 0xFFF0, reset, sizeof reset);
    put_text(image, f000 + 0xFFF5, revision == 1 ? "06/15/99" : "12/01/99");
    image[f000 + 0xFFFE] = 0xFC;
    image[f000 + 0xFFFF] = 0x00;
    return image;
}

}  // namespace sim
