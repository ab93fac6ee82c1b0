// The ROM file a run names, checked on the host before the run: a host file
// too large for any DOS drive would reach the program with its size cut to
// 32 bits, so such a run is refused instead.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace kovsim {

// One line naming the host file when the tail's file is larger than DOS can
// hold; nothing otherwise (no file named, none there, or one DOS could hold).
std::optional<std::string> oversized_tail_file(const std::filesystem::path& drive,
                                               const std::string& tail, char drive_letter);

}  // namespace kovsim
