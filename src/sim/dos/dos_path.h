// How DOS reads a file name handed to its handle calls: an optional drive,
// directories separated by "\" or "/", and a final 8.3 name. Letters are
// folded to upper case and over-long parts are cut to 8 and 3 characters, as
// DOS does; a name DOS would refuse is refused with the reason.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sim {

enum class PathError : uint8_t {
    bad_path,  // other drive, ".." above the root, a bad or missing directory part
    bad_name,  // the final name holds a character DOS refuses, or is empty
    device,    // a character device name (CON, NUL, ...), with or without extension
};

// The names from the drive's root down, each folded and in 8.3 form
// ("BIOS.ROM", "NOEXT"), the last one being the file.
struct DosPath {
    std::vector<std::string> parts;
};

// The longest ASCIIZ path DOS accepts, the NUL not counted.
inline constexpr size_t max_dos_path = 127;

// `drive_letter`: the current (and only) drive, upper case.
std::variant<DosPath, PathError> parse_dos_path(std::string_view name, char drive_letter);

}  // namespace sim
