// Writes the two demo images the build ships for the default board's
// 256 KiB flash: DEMO.ROM, the newer revision of the demo firmware, and the
// older one the demo starts the board from. Each carries an identity block,
// so that the K check and `kovimg inspect` see which revision a file is.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "sim/firmware/demo_firmware.h"

namespace {

// "_TG_", the board's four identity bytes, one byte, three version digits:
// at F000:E080, a multiple of 4 in the erased part of the top 8 KiB.
constexpr uint32_t identity_offset = 0xE080;
constexpr char demo_identity[] = "KDMO";

std::vector<uint8_t> demo_image(uint8_t revision) {
    std::vector<uint8_t> image = sim::make_demo_firmware(sim::demo_flash_size, revision);
    char block[13];
    std::snprintf(block, sizeof block, "_TG_%s%c%03u", demo_identity, '\0', 100u + revision);
    std::memcpy(image.data() + image.size() - 0x10000 + identity_offset, block, 12);
    return image;
}

bool write_image(const char* path, const std::vector<uint8_t>& image) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) std::fprintf(stderr, "mkdemo: cannot write %s\n", path);
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdemo NEW.ROM OLD.ROM\n");
        return 2;
    }
    if (!write_image(argv[1], demo_image(sim::demo_image_revision))) return 1;
    if (!write_image(argv[2], demo_image(sim::demo_board_revision))) return 1;
    return 0;
}
