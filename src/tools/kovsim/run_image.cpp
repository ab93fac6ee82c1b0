/*
 * Takes the file name from the command tail, opens it through the DOS drive folder, and reads it
 * once for both its bytes and its digest. A name that is missing, does not parse or does not open
 * gives an empty RunImage.
 */
#include "run_image.h"

#include <unistd.h>

#include <sstream>
#include <variant>

#include "digest/sha256.h"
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

RunImage rom_file_of_run(const std::filesystem::path& drive, const std::string& tail,
                         size_t max_size, char drive_letter) {
    const std::string name = tail_file_name(tail);
    if (name.empty()) return {};
    const auto path = sim::parse_dos_path(name, drive_letter);
    if (!std::holds_alternative<sim::DosPath>(path)) return {};
    const auto file =
        sim::DriveFolder(drive).open(std::get<sim::DosPath>(path), sim::FileAccess::read);
    // The variant holds an int, the file descriptor, only when the open succeeded; this function
    // then has to close it.
    if (!std::holds_alternative<int>(file)) return {};
    const int fd = std::get<int>(file);
    RunImage image;
    kovtools::Sha256 sha;
    uint8_t block[0x10000];
    bool read_failed = false;
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got <= 0) {
            read_failed = got < 0;
            break;
        }
        const std::span<const uint8_t> chunk(block, static_cast<size_t>(got));
        sha.update(chunk);
        // Testing the size before the insert lets the buffer pass max_size by at most one block,
        // which is how the check after the loop knows the file is too large. The hash still takes
        // in every block.
        if (image.bytes.size() <= max_size)
            image.bytes.insert(image.bytes.end(), chunk.begin(), chunk.end());
    }
    ::close(fd);
    if (image.bytes.size() > max_size) image.bytes.clear();
    // After a read error the digest would cover only part of the file, so it stays unset.
    if (!read_failed) image.sha256 = sha.hex_digest();
    return image;
}

}  // namespace kovsim
