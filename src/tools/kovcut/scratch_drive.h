// A DOS drive folder of its own for one run: made under the host's temporary
// folder with the files given, removed when the run is over.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kovcut {

class ScratchDrive {
  public:
    // `name` (an 8.3 name in upper case) holding `bytes`; an empty name
    // leaves the drive empty.
    ScratchDrive(const std::string& name, const std::vector<uint8_t>& bytes);
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The bytes of `name` on the drive now (empty when it is gone).
    // Whether the file holds exactly `bytes` (read in pieces, none kept).
    bool holds(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> read(const std::string& name) const;

  private:
    std::filesystem::path path_;
};

}  // namespace kovcut
