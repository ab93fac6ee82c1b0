/*
 * Turns parsed DOS paths into host files below one folder and reports failures as DOS error codes.
 * The constructor fixes a canonical root; open, create and host_file then share one walk, in which
 * directory_of resolves the leading parts one at a time, entry picks the host name for a part, and
 * inside compares the resolved path with the root. Only after that walk do open and create ask the
 * host for a descriptor, which the caller then owns.
 */
#include "sim/dos/drive_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "sim/dos/dos_result.h"

namespace fs = std::filesystem;

namespace sim {

namespace {

std::string upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    return text;
}

uint16_t dos_error_from_errno(int error) {
    switch (error) {
        case ENOENT:
            return dos_error::file_not_found;
        case ENOTDIR:
            return dos_error::path_not_found;
        case EMFILE:
        case ENFILE:
            return dos_error::too_many_open_files;
        default:
            return dos_error::access_denied;
    }
}

// The DOS read-only attribute is the host file's missing owner write bit
// (checked here, since a simulator running as root could write it anyway).
bool read_only(const fs::path& file) {
    // If the status cannot be read, the permissions are perms::unknown, which includes the write
    // bit, so the file counts as writable here.
    std::error_code error;
    return (fs::status(file, error).permissions() & fs::perms::owner_write) == fs::perms::none;
}

// More than DOS could hold (see max_dos_file_size).
bool too_large_for_dos(const fs::path& file) {
    std::error_code error;
    const uintmax_t size = fs::file_size(file, error);
    // A size of FFFFFFFFh still fits and 100000000h is the first one refused; a size that cannot
    // be read refuses nothing.
    return !error && size > max_dos_file_size;
}

}  // namespace

DriveFolder::DriveFolder(const fs::path& folder) {
    std::error_code error;
    root_ = fs::canonical(folder, error);
    if (error || !fs::is_directory(root_))
        throw std::runtime_error("drive folder '" + folder.string() +
                                 "' is not an existing directory");
}

// Compares whole components, not characters: with root /srv/dos, /srv/dos/SUB is inside and
// /srv/dos2 is not. Both paths must be canonical, since a ".." would pass as an ordinary
// component.
bool DriveFolder::inside(const fs::path& canonical) const {
    auto [root_end, unused] =
        std::mismatch(root_.begin(), root_.end(), canonical.begin(), canonical.end());
    return root_end == root_.end();
}

fs::path DriveFolder::entry(const fs::path& directory, const std::string& name) const {
    fs::path exact = directory / name;
    std::error_code error;
    // symlink_status does not follow links, so a dangling link counts as present and no case
    // variant is sought in its place.
    if (fs::symlink_status(exact, error).type() != fs::file_type::not_found) return exact;
    // FAT names carry no case: a host name equal but for case stands for the
    // same file. The first in name order wins so the choice never varies.
    std::vector<fs::path> matches;
    for (const fs::directory_entry& candidate : fs::directory_iterator(directory, error))
        if (upper(candidate.path().filename().string()) == name)
            matches.push_back(candidate.path());
    // With no match the upper-case path goes back, and create uses it as the new file's name.
    if (matches.empty()) return exact;
    return *std::min_element(matches.begin(), matches.end());
}

std::variant<fs::path, uint16_t> DriveFolder::directory_of(const DosPath& path) const {
    fs::path directory = root_;
    for (size_t i = 0; i + 1 < path.parts.size(); ++i) {
        fs::path next = entry(directory, path.parts[i]);
        std::error_code error;
        // Resolving at each step means the next part is looked up in a directory already found to
        // lie inside the root. A missing directory makes canonical fail and gives 3; one outside
        // the root gives 5.
        fs::path resolved = fs::canonical(next, error);
        if (error || !fs::is_directory(resolved)) return dos_error::path_not_found;
        if (!inside(resolved)) return dos_error::access_denied;
        directory = resolved;
    }
    return directory;
}

std::variant<int, uint16_t> DriveFolder::open(const DosPath& path, FileAccess access) const {
    // path.parts must not be empty, as back() below needs a last part; a path that parse_dos_path
    // accepts has one.
    auto directory = directory_of(path);
    if (auto* error = std::get_if<uint16_t>(&directory)) return *error;
    fs::path file = entry(std::get<fs::path>(directory), path.parts.back());

    std::error_code error;
    fs::file_status link = fs::symlink_status(file, error);
    if (link.type() == fs::file_type::not_found) return dos_error::file_not_found;
    fs::path resolved = fs::canonical(file, error);
    if (error || !inside(resolved)) return dos_error::access_denied;  // link leads out
    // Directories, and FIFOs or devices that could block or reach the host.
    if (!fs::is_regular_file(resolved)) return dos_error::access_denied;
    if (too_large_for_dos(resolved)) return dos_error::access_denied;
    if (access != FileAccess::read && read_only(resolved)) return dos_error::access_denied;

    int flags = O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    switch (access) {
        case FileAccess::read:
            flags |= O_RDONLY;
            break;
        case FileAccess::write:
            flags |= O_WRONLY;
            break;
        case FileAccess::read_write:
            flags |= O_RDWR;
            break;
    }
    // Opening the resolved path lets O_NOFOLLOW accept a file reached through a link that stays
    // inside, while a link standing at the resolved name itself fails with ELOOP, reported as
    // access denied.
    int fd = ::open(resolved.c_str(), flags);
    if (fd < 0) return dos_error_from_errno(errno);
    return fd;
}

std::optional<fs::path> DriveFolder::host_file(const DosPath& path) const {
    auto directory = directory_of(path);
    if (!std::holds_alternative<fs::path>(directory)) return std::nullopt;
    const fs::path file = entry(std::get<fs::path>(directory), path.parts.back());
    std::error_code error;
    const fs::path resolved = fs::canonical(file, error);
    if (error || !inside(resolved) || !fs::is_regular_file(resolved)) return std::nullopt;
    return resolved;
}

std::variant<int, uint16_t> DriveFolder::create(const DosPath& path) const {
    auto directory = directory_of(path);
    if (auto* error = std::get_if<uint16_t>(&directory)) return *error;
    fs::path file = entry(std::get<fs::path>(directory), path.parts.back());

    std::error_code error;
    fs::file_status link = fs::symlink_status(file, error);
    if (link.type() == fs::file_type::not_found) {
        // A new file: O_EXCL with O_NOFOLLOW never follows anything placed there.
        int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd >= 0) return fd;
        uint16_t code = dos_error_from_errno(errno);
        // The name was just found absent, so ENOENT from an exclusive create points to the
        // directory, which DOS reports as path not found (3).
        return code == dos_error::file_not_found ? dos_error::path_not_found : code;
    }
    fs::path resolved = fs::canonical(file, error);  // fails for a dangling link
    // These checks must come before the open below, because O_TRUNC empties the file as soon as
    // that succeeds.
    if (error || !inside(resolved) || !fs::is_regular_file(resolved) || read_only(resolved) ||
        too_large_for_dos(resolved))
        return dos_error::access_denied;
    int fd = ::open(resolved.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return dos_error_from_errno(errno);
    return fd;
}

}  // namespace sim
