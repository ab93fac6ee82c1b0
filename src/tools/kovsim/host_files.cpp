/*
 * Reads and writes whole host files, and tells beforehand whether a path can serve. The two why_
 * functions return a phrase to follow the path's name, such as "is a folder", or nothing when they
 * find no objection; the read and write functions throw runtime_error instead.
 */
#include "host_files.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kovsim {

std::optional<std::vector<uint8_t>> read_host_file(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path.string() + "'");
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    // A read error part way ends the iterators just as the end of the file does, so only this test
    // keeps a shortened result from being returned.
    if (in.bad()) throw std::runtime_error("cannot read '" + path.string() + "'");
    return bytes;
}

void write_host_file(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
    // stream state tested next.
    out.close();
    if (!out) throw std::runtime_error("cannot write '" + path.string() + "'");
}

std::optional<std::string> why_unwritable(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (fs::is_directory(status)) return "is a folder";
    if (fs::exists(status)) {
        if (access(path.c_str(), W_OK) != 0) return "cannot be written";
        // Permission bits are not the whole story (a read-only mount, a
        // special file): open it the way that changes no byte.
        if (!std::ofstream(path, std::ios::binary | std::ios::app)) return "cannot be written";
        return std::nullopt;
    }
    // A bare name such as "flash.bin" has an empty parent path and stands for a file in the
    // current folder.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    if (!fs::is_directory(folder, error)) return "is in a folder that does not exist";
    // Making an entry in a folder takes both write and search permission on it.
    if (access(folder.c_str(), W_OK | X_OK) != 0) return "is in a folder that cannot be written";
    // Some folders refuse new files whatever their bits say (/proc, a
    // read-only mount): make the file and take it away again.
    if (!std::ofstream(path, std::ios::binary)) return "cannot be created";
    // The temporary stream above is already closed here. This branch is reached only when the path
    // did not exist, so no earlier file is removed.
    fs::remove(path, error);
    return std::nullopt;
}

std::optional<std::string> why_not_a_flash_file(const std::filesystem::path& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    // A path where nothing exists yet passes. status follows symbolic links, so a link to a
    // regular file passes too, while a folder or a device is refused.
    if (!fs::exists(status) || fs::is_regular_file(status)) return std::nullopt;
    return "is not a regular file: the flash contents are read from a file and written back to it";
}

}  // namespace kovsim
