// The host folder that serves as the simulated DOS drive. A DOS path maps to
// the host file of the same name below the folder: folded to upper case, so
// the host files a test or a user places there should carry upper-case names
// ("BIOS.ROM"); a host name that differs only in case is found too when no
// upper-case one exists. Nothing outside the folder is ever reached: every
// step is resolved on the host and checked to stay inside, a symbolic link
// that leads out is refused, and only regular files and directories count.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <variant>

#include "sim/dos/dos_path.h"

namespace sim {

enum class FileAccess : uint8_t { read = 0, write = 1, read_write = 2 };

// The largest file DOS can hold: a FAT directory entry keeps the size in 32
// bits, and the handle calls count positions in DX:AX. A larger host file
// would show DOS its size modulo 4 GiB, so the drive never opens one.
inline constexpr uint64_t max_dos_file_size = 0xFFFFFFFF;

class DriveFolder {
  public:
    // Throws std::runtime_error when `folder` is not an existing directory.
    explicit DriveFolder(const std::filesystem::path& folder);

    const std::filesystem::path& root() const { return root_; }

    // AH=3Dh on the host: a file descriptor, or the DOS error code.
    std::variant<int, uint16_t> open(const DosPath& path, FileAccess access) const;
    // AH=3Ch on the host: create or truncate, opened for reading and writing.
    std::variant<int, uint16_t> create(const DosPath& path) const;

    // The host regular file inside the folder that `path` names, if there is
    // one, whatever its size (for tools that check a file before a run).
    std::optional<std::filesystem::path> host_file(const DosPath& path) const;

  private:
    // The host directory that holds the last part, or a DOS error code.
    std::variant<std::filesystem::path, uint16_t> directory_of(const DosPath& path) const;
    // The host entry in `directory` that DOS name `name` stands for (which
    // may not exist yet).
    std::filesystem::path entry(const std::filesystem::path& directory,
                                const std::string& name) const;
    bool inside(const std::filesystem::path& canonical) const;

    std::filesystem::path root_;
};

}  // namespace sim
