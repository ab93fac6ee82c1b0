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

}  // namespace kovsim
