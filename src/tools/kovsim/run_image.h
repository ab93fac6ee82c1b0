// The ROM file a run was to write into the flash: the first word of the
// command tail (the utility takes the file name first), found in the drive
// folder as DOS finds it. What the flash map compares the flash with.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kovsim {

// The name the command tail gives first, with an option written right after
// it cut off; empty when the tail starts with an option or holds no word.
std::string tail_file_name(const std::string& tail);

struct RunImage {
    // Empty when the tail names no file, the drive has no such file or the
    // file is larger than `max_size` (it then cannot be what the flash was to
    // hold).
    std::vector<uint8_t> bytes;
    // The SHA-256 of the whole file, whatever its size; nothing when the tail
    // names no file or the drive has none by that name.
    std::optional<std::string> sha256;
};

// `drive_letter`: the board's one DOS drive.
RunImage rom_file_of_run(const std::filesystem::path& drive, const std::string& tail,
                         size_t max_size, char drive_letter = 'A');

}  // namespace kovsim
