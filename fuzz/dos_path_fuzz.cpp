// The simulated DOS drive's sandbox: any name a program hands to DOS, opened
// for reading, writing or both, or created. The drive holds a folder, a file
// and two symbolic links that lead outside it; next to the drive lies a
// folder the program must never reach. Whatever the name: the parsed path
// is drive-relative 8.3 parts, every file DOS opens or creates resolves
// inside the drive folder, and the folder outside is unchanged.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <variant>

#include "fuzz_support.h"
#include "sim/dos/dos_path.h"
#include "sim/dos/drive_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace kovrom_fuzz;

struct Layout {
    ScratchDrive base;
    fs::path drive = base.path() / "drive";
    fs::path outside = base.path() / "outside";

    Layout() {
        fs::create_directories(outside);
        std::ofstream(outside / "SECRET.ROM") << "outside the drive";
        reset();
    }
    void reset() const {
        fs::remove_all(drive);
        fs::create_directories(drive / "SUB");
        std::ofstream(drive / "BIOS.ROM") << "image";
        std::ofstream(drive / "SUB" / "X.BIN") << "x";
        fs::create_directory_symlink(outside, drive / "OUT");
        fs::create_symlink(outside / "SECRET.ROM", drive / "LINK.ROM");
    }
};

std::map<std::string, std::string> contents(const fs::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        std::string bytes;
        if (entry.is_regular_file()) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        files[fs::relative(entry.path(), folder).generic_string()] = bytes;
    }
    return files;
}

bool legal_part(const std::string& part) {
    if (part.empty() || part == "." || part == "..") return false;
    const size_t dot = part.find('.');
    const size_t stem = dot == std::string::npos ? part.size() : dot;
    if (stem == 0 || stem > 8) return false;
    if (dot != std::string::npos &&
        (part.size() - dot - 1 > 3 || part.find('.', dot + 1) != std::string::npos))
        return false;
    for (char c : part)
        if (c == '/' || c == '\\' || c == ':' || c == '\0' || (c >= 'a' && c <= 'z')) return false;
    return true;
}

void check_descriptor(int fd, const fs::path& drive) {
    const fs::path opened = fs::read_symlink(fs::path("/proc/self/fd") / std::to_string(fd));
    close(fd);
    const fs::path root = fs::canonical(drive);
    const fs::path relative = opened.lexically_relative(root);
    require(!relative.empty() && *relative.begin() != "..",
            "DOS opened a file outside the drive folder: " + opened.string());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Layout layout;
    static const auto outside_before = contents(layout.outside);
    // Only a create can change the drive; the next input starts afresh.
    static bool created = false;
    if (size == 0) return 0;
    if (created) layout.reset();
    const uint8_t operation = data[0] % 4;
    created = operation == 3;
    const std::string name(reinterpret_cast<const char*>(data + 1), size - 1);

    const auto parsed = sim::parse_dos_path(name, 'A');
    if (const auto* path = std::get_if<sim::DosPath>(&parsed)) {
        require(!path->parts.empty(), "a parsed path with no file name");
        for (const std::string& part : path->parts)
            require(legal_part(part), "a parsed path part that is not a DOS 8.3 name: " + part);
        const sim::DriveFolder folder(layout.drive);
        const auto opened = operation == 3
                                ? folder.create(*path)
                                : folder.open(*path, static_cast<sim::FileAccess>(operation));
        if (const int* fd = std::get_if<int>(&opened)) check_descriptor(*fd, layout.drive);
    }
    require(contents(layout.outside) == outside_before, "the folder outside the drive changed");
    return 0;
}
