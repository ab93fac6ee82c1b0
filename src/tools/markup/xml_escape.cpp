/*
 * Takes the text one UTF-8 sequence at a time: the helper measures the sequence at the current
 * position, and by that length the public function copies it, escapes it or puts U+FFFD in its
 * place. Each turn moves on by at least one byte, so the scan ends on broken input too.
 */
#include "xml_escape.h"

#include <cstdint>

namespace kovtools {

namespace {

const char replacement[] = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// The length of the well-formed UTF-8 sequence at `at` that XML may hold,
// or 0.
size_t utf8_length(std::string_view s, size_t at) {
    // Where char is signed, bytes from 80h up would be negative and fail the range tests below;
    // the cast prevents that.
    const auto byte = [&s](size_t i) { return static_cast<uint8_t>(s[i]); };
    const uint8_t lead = byte(at);
    size_t length = 0;
    uint32_t code = 0;
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, code = lead & 0x07;
    else
        return 0;
    // A sequence cut short by the end of the text is refused before its missing bytes would be
    // read.
    if (at + length > s.size()) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(at + i) & 0x3F);
    }
    // Indexed by length, this refuses overlong forms: E0 81 81 decodes to 41h, under the 800h that
    // three bytes must reach.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return 0;
    // Surrogates are no characters; FFFE and FFFF are none XML allows.
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

std::string xml_escaped(std::string_view text, bool in_attribute) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        const size_t length = utf8_length(text, i);
        if (length == 0) {
            out += replacement;
            // Only the bad byte is skipped, so C3 41 gives U+FFFD and then a plain A.
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        ++i;
        switch (c) {
            case '&':
                out += "&amp;";
                continue;
            case '<':
                out += "&lt;";
                continue;
            case '>':
                out += "&gt;";
                continue;
            case '"':
                out += "&quot;";
                continue;
            case '\'':
                out += "&#39;";
                continue;
            default:
                break;
        }
        if (c == '\t' || c == '\n' || c == '\r') {
            // An attribute's value normalises them to blanks unless written as references.
            if (in_attribute)
                out += c == '\t' ? "&#9;" : c == '\n' ? "&#10;" : "&#13;";
            else
                out += c;
        } else if (static_cast<uint8_t>(c) < 0x20) {
            out += replacement;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace kovtools
