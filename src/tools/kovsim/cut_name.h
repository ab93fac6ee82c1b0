// The hint kovsim adds to "File not found!" when DOS cut the name it was
// given to 8.3 and looked for a file of that shorter name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "sim/dos/file_table.h"

namespace kovsim {

// One line naming the 8.3 path DOS looked for and the host folder it looked
// in, or nothing when the name needed no cutting.
std::optional<std::string> cut_name_line(const sim::FileTable::MissingFile& missing,
                                         const std::filesystem::path& drive);

}  // namespace kovsim
