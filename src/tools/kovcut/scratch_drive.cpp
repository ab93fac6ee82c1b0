/*
 * Makes a fresh host folder for one run, puts at most one file into it, and later reads a file
 * back or compares it with expected bytes. The constructor settles path_, the others join their
 * names to it, and the destructor removes the whole tree.
 */
#include "scratch_drive.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kovcut {

ScratchDrive::ScratchDrive(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string pattern = (std::filesystem::temp_directory_path() / "kovcut-XXXXXX").string();
    // mkdtemp writes the unique name over the X's in place, so the pattern has to be a writable
    // string.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
    path_ = pattern;
    if (name.empty()) return;
    std::ofstream out(path_ / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + (path_ / name).string());
}

ScratchDrive::~ScratchDrive() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

bool ScratchDrive::holds(const std::string& name, const std::vector<uint8_t>& bytes) const {
    std::ifstream in(path_ / name, std::ios::binary);
    if (!in) return false;
    std::vector<char> chunk(64 * 1024);
    size_t at = 0;
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const auto got = static_cast<size_t>(in.gcount());
        // Checking the length first keeps std::equal within bytes; at never exceeds bytes.size(),
        // so the subtraction cannot wrap.
        if (got > bytes.size() - at ||
            !std::equal(chunk.begin(), chunk.begin() + got,
                        reinterpret_cast<const char*>(bytes.data()) + at))
            return false;
        at += got;
    }
    return at == bytes.size();
}

std::vector<uint8_t> ScratchDrive::read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kovcut
