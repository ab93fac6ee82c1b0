/*
 * Makes a uniquely named host folder and moves whole files in and out of it as raw bytes, each
 * call going straight to the disk with no cached contents.
 */
#include "support/temp_drive.h"

#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace kovrom_test {

TempDrive::TempDrive(std::string_view purpose) {
    std::string pattern =
        (fs::temp_directory_path() / ("kovrom-" + std::string(purpose) + "-XXXXXX")).string();
    // mkdtemp overwrites the X's in place, so pattern holds the real folder name only after this
    // call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a drive folder");
    path_ = pattern;
}

TempDrive::~TempDrive() {
    // With an error code remove_all reports failure instead of throwing, which in a destructor
    // would end the program.
    std::error_code ignored;
    if (!keep_) fs::remove_all(path_, ignored);
}

void TempDrive::put(const std::string& name, std::string_view bytes) const {
    const fs::path host = path_ / name;
    // The relative path is normalised first: "SUB/../A.BIN" becomes "A.BIN" and passes, while
    // "SUB/../../A.BIN" becomes "../A.BIN" and throws before anything is created.
    if (fs::relative(host, path_).string().rfind("..", 0) == 0)
        throw std::invalid_argument("file '" + name + "' lies outside the drive");
    fs::create_directories(host.parent_path());
    std::ofstream(host, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void TempDrive::put(const std::string& name, const std::vector<uint8_t>& bytes) const {
    put(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool TempDrive::has(const std::string& name) const {
    return fs::exists(path_ / name);
}

// A file that cannot be opened reads as an empty string, just like an empty file; has() tells a
// missing one apart.
std::string TempDrive::get(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::map<std::string, std::string> TempDrive::files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(path_)) {
        // Folders are skipped but still descended into, so an empty one leaves no entry.
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        files[fs::relative(entry.path(), path_).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

}  // namespace kovrom_test
