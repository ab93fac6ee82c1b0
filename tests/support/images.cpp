/*
 * Makes, converts and compares byte strings for tests. same_bytes finds the first mismatch and has
 * dump_row print the rows around it; its vector form only wraps both vectors in views. The
 * functions share no state.
 */
#include "images.h"

#include <algorithm>
#include <cstdio>

namespace kovrom_test {

// i * 7 alone repeats every 256 bytes, so the other terms shift the pattern per 256-byte page and
// per 64 KiB. With seed 0, offset 0 holds 00h but offset 100h holds 0Dh.
std::vector<uint8_t> make_image(size_t size, uint8_t seed) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i)
        image[i] = static_cast<uint8_t>((i * 7 + (i >> 8) * 13 + (i >> 16) * 31 + seed) & 0xFF);
    return image;
}

std::string as_string(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

std::vector<uint8_t> as_bytes(std::string_view text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

namespace {

std::string dump_row(std::string_view bytes, size_t start) {
    char line[16];
    std::snprintf(line, sizeof line, "%08zX:", start);
    std::string text = line;
    for (size_t i = start; i < std::min(bytes.size(), start + 16); ++i) {
        std::snprintf(line, sizeof line, " %02X", static_cast<uint8_t>(bytes[i]));
        text += line;
    }
    return text;
}

}  // namespace

::testing::AssertionResult same_bytes(std::string_view expected, std::string_view actual) {
    if (expected == actual) return ::testing::AssertionSuccess();
    size_t first = 0;
    while (first < expected.size() && first < actual.size() && expected[first] == actual[first])
        ++first;
    // Rounds down to a multiple of 16: a mismatch at 35 gives row 32, and rows 16, 32 and 48 are
    // dumped.
    const size_t row = first & ~size_t{15};
    auto failure = ::testing::AssertionFailure();
    failure << "sizes " << expected.size() << " (expected) and " << actual.size()
            << " (actual); first difference at offset " << first << "\n";
    // There is no row before row 0, and subtracting would wrap around. A row past the end prints
    // only its offset.
    for (size_t r = row >= 16 ? row - 16 : 0; r <= row + 16; r += 16) {
        failure << "  expected " << dump_row(expected, r) << "\n";
        failure << "  actual   " << dump_row(actual, r) << "\n";
    }
    return failure;
}

::testing::AssertionResult same_bytes(const std::vector<uint8_t>& expected,
                                      const std::vector<uint8_t>& actual) {
    return same_bytes(
        std::string_view(reinterpret_cast<const char*>(expected.data()), expected.size()),
        std::string_view(reinterpret_cast<const char*>(actual.data()), actual.size()));
}

std::string escaped(std::string_view bytes) {
    std::string text;
    for (char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        // The backslash is escaped too, so text that already contains \x41 cannot be mistaken for
        // an escaped byte.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            text += c;
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", byte);
            text += code;
        }
    }
    return text;
}

}  // namespace kovrom_test
