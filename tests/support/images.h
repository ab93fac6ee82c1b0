// Small helpers for tests that handle ROM images and byte strings.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kovrom_test {

inline constexpr size_t kib = 1024;

// An image of `size` bytes whose contents depend on the position and `seed`,
// so a block moved, lost or repeated shows up in a comparison.
std::vector<uint8_t> make_image(size_t size, uint8_t seed = 0);
// The same bytes as a string (a file's contents for a scenario).
std::string as_string(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> as_bytes(std::string_view text);

// Equal, or a failure naming the first difference with a hex dump of both
// around it.
::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual);
::testing::AssertionResult same_bytes(const std::vector<uint8_t>& expected,
                                      const std::vector<uint8_t>& actual);

// A printable form of console bytes: control bytes and bytes above 7Eh as
// \xHH, so a mismatch in a message layout is readable.
std::string escaped(std::string_view bytes);

}  // namespace kovrom_test
