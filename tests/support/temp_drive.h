// A folder of its own under the host's temporary folder, for a simulated DOS
// to use as its drive: made empty, and removed with all it holds when the
// object goes, unless it is kept for a look after a failed run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kovrom_test {

class TempDrive {
  public:
    // The folder is named kovrom-<purpose>-XXXXXX, so a kept one tells whose
    // it was.
    explicit TempDrive(std::string_view purpose = "drive");
    ~TempDrive();
    TempDrive(const TempDrive&) = delete;
    TempDrive& operator=(const TempDrive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // `name` is a path below the drive ("SUB/IN.BIN"); its folders are made.
    // A name that leads out of the drive is refused.
    void put(const std::string& name, std::string_view bytes) const;
    void put(const std::string& name, const std::vector<uint8_t>& bytes) const;
    bool has(const std::string& name) const;
    std::string get(const std::string& name) const;
    // Every file below the drive, by its path from the drive with '/'.
    std::map<std::string, std::string> files() const;
    void keep() { keep_ = true; }

  private:
    std::filesystem::path path_;
    bool keep_ = false;
};

}  // namespace kovrom_test
