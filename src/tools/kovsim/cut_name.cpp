#include "cut_name.h"

namespace kovsim {

namespace {

// Whether one part of a DOS path is longer than 8.3: more than eight
// characters before its dot or more than three after it.
bool longer_than_8_3(const std::string& part) {
    const size_t dot = part.find('.');
    if (dot == std::string::npos) return part.size() > 8;
    return dot > 8 || part.size() - dot - 1 > 3;
}

}  // namespace

std::optional<std::string> cut_name_line(const sim::FileTable::MissingFile& missing,
                                         const std::filesystem::path& drive) {
    std::string given = missing.given;
    if (given.size() >= 2 && given[1] == ':') given.erase(0, 2);
    bool cut = false;
    size_t start = 0;
    while (start <= given.size()) {
        size_t end = given.find_first_of("\\/", start);
        if (end == std::string::npos) end = given.size();
        const std::string part = given.substr(start, end - start);
        cut = cut || (part != "." && part != ".." && longer_than_8_3(part));
        start = end + 1;
    }
    if (!cut || missing.looked_for.parts.empty()) return std::nullopt;

    // The path from the drive's root, which is the --drive folder.
    std::string dos_path;
    for (size_t i = 0; i < missing.looked_for.parts.size(); ++i)
        dos_path += (i ? "\\" : "") + missing.looked_for.parts[i];
    return "kovsim: DOS cut '" + missing.given + "' to the 8.3 name " + dos_path +
           " and found no such file in the drive folder '" + drive.string() + "'";
}

}  // namespace kovsim
