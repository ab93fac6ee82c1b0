/*
 * Splits the text at its first '=' and first ':', checks the count and the basis, and makes one
 * TypedKey per key byte, each with the same WHEN; a string in the variant is the complaint.
 */
#include "key_at.h"

#include <charconv>

#include "c_escapes.h"

namespace kovsim {

std::variant<std::vector<sim::TypedKey>, std::string> parse_key_at(std::string_view text) {
    const std::string quoted = "--key-at '" + std::string(text) + "'";
    const size_t colon = text.find(':');
    const size_t equals = text.find('=');
    // Later separators belong to the keys: output=5:a=b has the basis output, the count 5 and the
    // keys a=b.
    if (colon == std::string_view::npos || equals == std::string_view::npos || equals > colon)
        return quoted + " is not WHEN:KEYS with WHEN cycle=N or output=N";
    const std::string_view basis = text.substr(0, equals);
    const std::string_view number = text.substr(equals + 1, colon - equals - 1);
    uint64_t at = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), at);
    // from_chars stops at the first character that is no digit, so 12x yields 12 with `end` short
    // of the text; a count beyond 64 bits sets `error`.
    if (number.empty() || error != std::errc{} || end != number.data() + number.size())
        return quoted + ": '" + std::string(number) + "' is not a count";
    sim::TypedKey key;
    if (basis == "cycle")
        key.cycle = at;
    else if (basis == "output")
        key.output = at;
    else
        return quoted + ": WHEN is cycle=N or output=N, not '" + std::string(basis) + "='";

    const std::string_view keys = text.substr(colon + 1);
    if (keys == "ctrl-break") {
        key.ctrl_break = true;
        return std::vector<sim::TypedKey>{key};
    }
    const std::optional<std::string> bytes = decode_c_escapes(keys);
    if (!bytes) return quoted + ": malformed escape in its keys";
    if (bytes->empty()) return quoted + " names no key";
    std::vector<sim::TypedKey> pressed;
    for (char c : *bytes) {
        key.character = static_cast<uint8_t>(c);
        pressed.push_back(key);
    }
    return pressed;
}

}  // namespace kovsim
