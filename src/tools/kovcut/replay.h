// The kovsim command lines that replay a campaign's violating cuts. A replay
// needs the files the campaign ran on: the replay folder holds the image the
// update wrote (drive/BIOS.ROM, the DOS drive of the replay) and the flash
// at power-on (FLASH.ROM). Each replay copies FLASH.ROM to cut-N.rom, runs
// the update on it with the power cut at the cut's bus cycle (kovsim writes
// the flash back as the cut left it), and, when the second run is what
// failed, runs the update again on a copy of that flash (cut-N-again.rom).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "campaign.h"

namespace kovcut {

struct ReplaySetup {
    std::string board;               // as --board named it: a name or a profile file
    std::string part;                // --part, empty for the board's own
    std::string com_file;            // --com, empty for the host build
    std::string dir;                 // the replay folder
    std::vector<std::string> words;  // the program's command line after its name
};

// The replay of `cut` (a violation) as one line for a POSIX shell.
std::string replay_line(const ReplaySetup& setup, const CutResult& cut);

// Writes the replay folder: FLASH.ROM, and drive/ holding the image as
// BIOS.ROM (an empty drive for the MAC code update, which reads no file).
void write_replay_files(const std::string& dir, const std::vector<uint8_t>& flash,
                        const std::optional<std::vector<uint8_t>>& image);

}  // namespace kovcut
