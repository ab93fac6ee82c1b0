/*
 * Decodes text in one pass from left to right, trying hexadecimal, then octal, then the
 * single-letter table. One malformed escape discards the whole result, so a caller never gets a
 * partly decoded string.
 */
#include "c_escapes.h"

namespace kovsim {

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The zero letter ends the table. It hides no escape, because "\0" is taken by the octal branch
// first.
constexpr struct {
    char letter;
    char byte;
} simple_escapes[] = {
    {'r', '\r'}, {'n', '\n'},  {'t', '\t'},  {'a', '\a'}, {'b', '\b'}, {'e', '\x1b'}, {'f', '\f'},
    {'v', '\v'}, {'\\', '\\'}, {'\'', '\''}, {'"', '"'},  {'?', '?'},  {0, 0},
};

}  // namespace

std::optional<std::string> decode_c_escapes(std::string_view text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            bytes += text[i];
            continue;
        }
        // A backslash at the very end has nothing to escape and is refused.
        if (++i == text.size()) return std::nullopt;
        const char letter = text[i];
        if (letter == 'x') {
            int value = 0, digits = 0;
            // Stops after two digits, so "\x414" is the byte 0x41 followed by the character '4'.
            while (digits < 2 && i + 1 < text.size() && hex_value(text[i + 1]) >= 0) {
                value = value * 16 + hex_value(text[++i]);
                ++digits;
            }
            if (digits == 0) return std::nullopt;
            bytes += static_cast<char>(value);
            continue;
        }
        if (letter >= '0' && letter <= '7') {
            int value = letter - '0', digits = 1;
            while (digits < 3 && i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7') {
                value = value * 8 + (text[++i] - '0');
                ++digits;
            }
            // Three octal digits can exceed a byte: "\101" is 65, but "\400" is 256 and is
            // refused.
            if (value > 0xFF) return std::nullopt;
            bytes += static_cast<char>(value);
            continue;
        }
        const auto* e = simple_escapes;
        while (e->letter != 0 && e->letter != letter) ++e;
        if (e->letter == 0) return std::nullopt;
        bytes += e->byte;
    }
    return bytes;
}

}  // namespace kovsim
