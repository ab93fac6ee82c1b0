#include "run_image.h"

#include <unistd.h>

#include <sstream>
#include <variant>

#include "sim/dos/dos.h"
#include "sim/dos/dos_path.h"
#include "sim/dos/drive_folder.h"

namespace kovsim {

std::string tail_file_name(const std::string& tail) {
    std::istringstream words(tail);
    std::string name;
    if (!(words >> name) || name.front() == '/') return {};
    // An option written right after the name ("BIOS.ROM/-B") is not part of it.
    return name.substr(0, name.find('/'));
}

std::vector<uint8_t> rom_file_of_run(const std::filesystem::path& drive, const std::string& tail,
                                     size_t max_size, char drive_letter) {
    const std::string name = tail_file_name(tail);
    if (name.empty()) return {};
    const auto path = sim::parse_dos_path(name, drive_letter);
    if (!std::holds_alternative<sim::DosPath>(path)) return {};
    const auto file =
        sim::DriveFolder(drive).open(std::get<sim::DosPath>(path), sim::FileAccess::read);
    if (!std::holds_alternative<int>(file)) return {};
    const int fd = std::get<int>(file);
    std::vector<uint8_t> bytes;
    uint8_t block[0x10000];
    for (ssize_t got; bytes.size() <= max_size && (got = ::read(fd, block, sizeof block)) > 0;)
        bytes.insert(bytes.end(), block, block + got);
    ::close(fd);
    if (bytes.size() > max_size) bytes.clear();
    return bytes;
}

}  // namespace kovsim
