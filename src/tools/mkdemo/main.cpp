// Writes the demo ROM image the build ships: the newer revision of the demo
// firmware for the default board's 256 KiB flash.
#include <cstdio>
#include <fstream>

#include "sim/firmware/demo_firmware.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkdemo OUTPUT\n");
        return 2;
    }
    const auto image = sim::make_demo_firmware(sim::demo_flash_size, sim::demo_image_revision);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()),
              static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "mkdemo: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
