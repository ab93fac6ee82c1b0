// What the utility's screen told on the board, read from the text a user
// copied: the chipset line and the probe's ID trace of /I, the part line of
// the direct path, and the first screen of an update on the service path
// (the part name the firmware reports and its two area lines).
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kovprofile {

// Two lines that tell the same thing differently, or a value that cannot be read.
class ScreenError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One line of the ID trace: the read's second unlock offset (0000 for the
// firmware-hub read) and the ID word it read, as in "2AAA B6BF".
struct TraceLine {
    uint16_t offset = 0;
    uint16_t word = 0;
    std::string text;
};

struct ScreenFacts {
    std::optional<std::string> chipset;      // "Chipset Vendor : " line
    std::vector<TraceLine> trace;            // in the order printed
    std::optional<std::string> part_vendor;  // "Flash Part Vendor : " (direct path)
    // "Flash Part Name: " (service path); an empty name when the text is
    // the console's, since the firmware's name is written into video memory.
    std::optional<std::string> service_part_name;
    std::optional<uint32_t> boot_block_size;  // "BootBlock : 00004000H"
    std::optional<uint32_t> nvram_size;       // "NVRAM : 00004000H"
    std::optional<uint32_t> rom_size;         // "ROM Size : 00040000H" of an update
    // An update went on along the service path past its size check: the
    // part name, an area line, the warning of an image without a MAC code
    // or the boot block checksum's refusal is on the screen.
    bool service_update = false;
    bool checksum_refused = false;        // "BootBlock Checksum is bad."
    std::vector<std::string> lines_read;  // the lines that told something, as they stood
};

// Adds what `text` tells to `facts`. Lines may end in CR LF or stand after a
// bare CR (a console capture), with any blanks around them; lines that tell
// nothing are skipped. Throws ScreenError when a line contradicts an earlier one.
void read_screen_text(std::string_view text, ScreenFacts& facts);

}  // namespace kovprofile
