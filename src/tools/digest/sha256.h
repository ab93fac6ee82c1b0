// SHA-256 (FIPS 180-4) of the files the tools' JSON outputs name, so that a
// CI system can tell which image and which board profile a result is about.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace kovtools {

class Sha256 {
  public:
    Sha256();
    void update(std::span<const uint8_t> bytes);
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string hex_digest();

  private:
    void compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> pending_{};
    size_t pending_size_ = 0;
    uint64_t total_bytes_ = 0;
};

std::string sha256_hex(std::span<const uint8_t> bytes);
std::string sha256_hex(std::string_view bytes);

// The digest of a file's bytes, read in blocks; nothing when it cannot be read.
std::optional<std::string> sha256_of_file(const std::filesystem::path& path);
// The same for a file already open for reading; the descriptor stays open.
std::optional<std::string> sha256_of_descriptor(int fd);

}  // namespace kovtools
