// A board profile: what one simulated PC is made of. Profiles are TOML files,
// one per board in the boards folder; the built-in `default` board needs none.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board_pci.h"
#include "sim/core/watchdog.h"
#include "sim/devices/flash/flash_settings.h"
#include "sim/firmware/service_profile.h"

namespace sim {

// A profile that cannot be read or holds something the simulator refuses.
class BoardError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Virtual time per bus cycle, by kind of cycle.
struct BusTimings {
    uint32_t io_ns = 1000;         // legacy I/O port
    uint32_t pci_config_ns = 300;  // configuration mechanism #1
    uint32_t memory_ns = 60;       // conventional memory and shadow RAM
    uint32_t video_ns = 250;       // text screen
    uint32_t rom_isa_ns = 750;     // ROM behind an ISA / X-bus bridge
    uint32_t rom_lpc_ns = 550;     // ROM on LPC / firmware hub

    bool operator==(const BusTimings&) const = default;
};

struct Board {
    std::string name = "default";
    std::string description;

    // Flash: size of the part and its contents at power-on. `flash_source`
    // says where they came from: "erased", "demo", or the image file. The
    // part model (`flash.part`) sets the size; without one the flash is a
    // plain ROM of `flash_size` bytes.
    uint32_t flash_size = 256 * 1024;
    std::string flash_source = "demo";
    std::vector<uint8_t> flash_image;
    // Bytes of the flash contents (offset in the part -> byte) that differ
    // from the made or read contents, applied at power-on.
    std::map<uint32_t, uint8_t> flash_bytes;
    FlashSettings flash;

    // Faults injected into this board's hardware and DOS (see sim/faults.h).
    std::vector<std::string> faults;

    // Bytes of segment F000 that differ from the shadow of the flash
    // (offset in the segment -> byte), applied after the shadow is made.
    std::map<uint16_t, uint8_t> firmware_overrides;
    // The firmware's flash service, if it offers one ([service]).
    ServiceProfile service;

    // DOS and processor.
    uint8_t dos_oem_number = 0xFF;
    uint16_t psp_segment = 0x0800;
    // The one drive DOS has, served by the drive folder: A: for a boot
    // diskette. A file name with another drive letter finds no drive.
    char dos_drive_letter = 'A';
    bool memory_manager = false;  // V86 under a memory manager: MSW bit 0 set
    bool a20_open = false;        // keyboard controller output port bit 1 at start
    // Virtual time of one instruction when the program runs on the emulated
    // processor (kovsim --com); the host build charges bus cycles only, so 0
    // keeps both builds' timing, and with it their polling, cycle for cycle alike.
    uint32_t instruction_ns = 0;

    std::array<uint8_t, 128> cmos{};
    BusTimings timings;
    WatchdogBudget watchdog;
    uint32_t kbc_busy_ns = 20'000;  // input buffer full after each write

    // PCI bus 0, the south bridge model and the chipset's other registers.
    ChipsetProfile chipset;

    bool operator==(const Board&) const = default;
};

// Puts the part model `name` on the board: the flash size follows it, and
// made contents ("erased", "demo") are made afresh. Throws BoardError for an
// unknown model or an image file of another size.
void set_board_part(Board& board, std::string_view name);

// The built-in classic board: no flash service, 256 KiB of demo firmware.
Board default_board();

// A board by name (a profile in the boards folder, or the built-in default)
// or by the path of a TOML file. Throws BoardError.
Board load_board(std::string_view name_or_path);

// A board with the bytes it was made from: its profile file's, or for the
// built-in default the profile text it is compiled from.
struct LoadedBoard {
    Board board;
    std::string profile;
};
LoadedBoard load_board_and_profile(std::string_view name_or_path);

// Parses a profile; relative image files are found under `base_dir`.
Board parse_board(std::string_view toml_text, const std::filesystem::path& base_dir,
                  std::string_view source_name);

struct BoardSummary {
    std::string name;
    std::string description;
};
// The built-in default and every profile in the boards folder, by name.
std::vector<BoardSummary> list_boards();
// The same as the tools' --list-boards shows it: a name and its description
// a line, the descriptions in one column.
std::string board_list_text();

// The folder of board profiles: $KOVROM_BOARDS when set; else the installed
// share/kovrom/boards found from the running executable; else the source tree's.
std::filesystem::path boards_dir();
// Why $KOVROM_BOARDS cannot be the folder of board profiles (it names no
// folder), or nothing when it can or is not set.
std::optional<std::string> unusable_boards_dir();

}  // namespace sim
