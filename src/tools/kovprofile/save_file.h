// The save file: what `KOVROM SAVED.ROM /S` wrote on the board, the whole
// flash as the part holds it. Its top 64 KiB is what the firmware showed in
// F000 only where the firmware did not unpack or patch itself at start.
#pragma once

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "kovimg/image_findings.h"

namespace kovprofile {

// A file that cannot be a save of a flash part, told in one line.
class SaveFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct SaveFile {
    std::filesystem::path path;
    std::vector<uint8_t> bytes;
    // The records of its top 64 KiB: the size code and class bytes, the
    // identity block, the MAC record and the service's signatures.
    kovimg::Inspection records;
    // What a read of the part's first two bytes in read-array mode gives, as
    // an ID read that the part did not answer shows it.
    uint16_t array_word = 0;
};

// Throws SaveFileError for a file that cannot be read or whose size is that
// of no flash part the simulator models.
SaveFile read_save_file(const std::filesystem::path& path);

}  // namespace kovprofile
