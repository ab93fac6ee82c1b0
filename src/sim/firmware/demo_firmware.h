// The demo firmware image: plausible contents for a classic board's flash,
// made by the build (DEMO.ROM) and used as the default board's flash.
#pragma once

#include <cstdint>
#include <vector>

namespace sim {

// `size`: a multiple of 64 KiB. `revision` changes the version string and the
// module data, so that one revision differs from another throughout.
// Layout, top 64 KiB (segment F000): version string at E000h, a start-up
// stub at E05Bh (in the top 8 KiB, whose other bytes stay erased), the ROM size code '2'/'3'/'4' at
// F479h (by size), the firmware class 'A' at F409h, the reset vector JMP F000:E05B at FFF0h, the
// release date at FFF5h and the model byte at FFFEh. Below it: module data.
std::vector<uint8_t> make_demo_firmware(uint32_t size, uint8_t revision);

inline constexpr uint32_t demo_flash_size = 256 * 1024;
inline constexpr uint8_t demo_board_revision = 1;  // on the default board's flash
inline constexpr uint8_t demo_image_revision = 2;  // DEMO.ROM, the newer one

}  // namespace sim
