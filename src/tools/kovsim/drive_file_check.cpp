/*
 * Follows the file name in a command tail to the host file behind it and measures that file. Each
 * step that finds nothing ends the check with no complaint: no name, a name that does not parse as
 * a DOS path, no host file, or a size that cannot be read.
 */
#include "drive_file_check.h"

#include <system_error>
#include <variant>

#include "run_image.h"
#include "sim/dos/dos_path.h"
#include "sim/dos/drive_folder.h"

namespace kovsim {

std::optional<std::string> oversized_tail_file(const std::filesystem::path& drive,
                                               const std::string& tail, char drive_letter) {
    const std::string name = tail_file_name(tail);
    if (name.empty()) return std::nullopt;
    const auto path = sim::parse_dos_path(name, drive_letter);
    if (!std::holds_alternative<sim::DosPath>(path)) return std::nullopt;
    const auto file = sim::DriveFolder(drive).host_file(std::get<sim::DosPath>(path));
    if (!file) return std::nullopt;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(*file, error);
    // A file of exactly the limit passes; one byte more is refused.
    if (error || size <= sim::max_dos_file_size) return std::nullopt;
    return "'" + name + "' is the host file '" + file->string() + "' of " + std::to_string(size) +
           " bytes, more than a DOS file can hold (" + std::to_string(sim::max_dos_file_size) +
           " bytes)";
}

}  // namespace kovsim
