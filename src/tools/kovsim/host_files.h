// Whole-file reads and writes on the host for kovsim's inputs and outputs.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kovsim {

// Nothing when the file does not exist; throws std::runtime_error when it
// exists and cannot be read.
std::optional<std::vector<uint8_t>> read_host_file(const std::filesystem::path& path);
// Throws std::runtime_error when the file cannot be written.
void write_host_file(const std::filesystem::path& path, std::string_view bytes);

// Why `path` could not be written as a file (it is a folder, its folder is
// missing, or either refuses writing), or nothing when it can be. A file
// that is not there is created to find out and removed again, so a refused
// run leaves no file behind.
std::optional<std::string> why_unwritable(const std::filesystem::path& path);

// Why `path` cannot hold the flash contents: it exists and is no regular
// file (a device such as /dev/full, a pipe or a folder reads without end or
// not at all). Nothing when it is a regular file or is not there.
std::optional<std::string> why_not_a_flash_file(const std::filesystem::path& path);

}  // namespace kovsim
