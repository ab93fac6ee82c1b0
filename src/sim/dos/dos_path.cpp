#include "sim/dos/dos_path.h"

#include <optional>

namespace sim {

namespace {

// Characters DOS never takes in a name part (blanks, control codes, wildcards
// and the punctuation its parsers treat as separators).
bool refused_character(uint8_t c) {
    if (c < 0x20) return true;
    for (char refused : std::string_view(" \"*+,/:;<=>?[\\]|"))
        if (c == static_cast<uint8_t>(refused)) return true;
    return false;
}

// The reserved names of the character devices DOS always has.
constexpr std::string_view device_names[] = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1",   "COM2", "COM3",
    "COM4", "LPT1", "LPT2", "LPT3", "CLOCK$", {},
};

bool is_device(std::string_view base) {
    for (const std::string_view* d = device_names; !d->empty(); ++d)
        if (base == *d) return true;
    return false;
}

char fold(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 0x20) : c;
}

// One name part in 8.3 form, or nothing when DOS refuses it.
std::optional<std::string> normalise_part(std::string_view part, bool& device) {
    size_t dot = part.find('.');
    std::string_view base = part.substr(0, dot);
    std::string_view extension =
        dot == std::string_view::npos ? std::string_view() : part.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) return std::nullopt;
    for (char c : part)
        if (c != '.' && refused_character(static_cast<uint8_t>(c))) return std::nullopt;

    std::string folded;
    for (char c : base.substr(0, 8)) folded += fold(c);
    device = is_device(folded);
    if (!extension.empty()) {
        folded += '.';
        for (char c : extension.substr(0, 3)) folded += fold(c);
    }
    return folded;
}

}  // namespace

std::variant<DosPath, PathError> parse_dos_path(std::string_view name, char drive_letter) {
    if (name.size() > max_dos_path) return PathError::bad_path;
    if (name.size() >= 2 && name[1] == ':') {
        if (fold(name[0]) != drive_letter) return PathError::bad_path;
        name.remove_prefix(2);
    }

    // Split at either separator; a leading separator names the root, which is
    // also the current directory, so it changes nothing.
    std::vector<std::string_view> parts;
    size_t start = 0;
    if (!name.empty() && (name[0] == '\\' || name[0] == '/')) start = 1;
    for (size_t i = start; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            parts.push_back(name.substr(start, i - start));
            start = i + 1;
        }
    }

    DosPath path;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        std::string_view part = parts[i];
        if (part == "." && !last) continue;
        if (part == ".." && !last) {
            if (path.parts.empty()) return PathError::bad_path;
            path.parts.pop_back();
            continue;
        }
        bool device = false;
        std::optional<std::string> normal = normalise_part(part, device);
        if (!normal) return last ? PathError::bad_name : PathError::bad_path;
        if (device) return last ? PathError::device : PathError::bad_path;
        path.parts.push_back(std::move(*normal));
    }
    return path;
}

}  // namespace sim
