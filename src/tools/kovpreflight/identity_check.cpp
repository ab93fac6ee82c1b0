/*
 * Looks for the tag in the firmware segment in steps of four bytes, takes the four identity bytes
 * after it, and then looks for those same bytes in the image. The first hit counts on each side,
 * even if a later one carries another version. The outcome starts as pass and is changed when a
 * side is missing or the image's version is lower, so equal versions pass.
 */
#include "identity_check.h"

#include <cstdio>

namespace kovpreflight {

namespace {

constexpr char tag[] = "_TG_";
// A tag in the segment's last four bytes has no block behind it.
constexpr uint32_t last_tag_position = 0xFFFC;

// 100 d1 + 10 d2 + d3, each digit its byte minus '0' modulo 256.
unsigned version_of(std::span<const uint8_t> digits) {
    // A byte that is no digit still counts: "1A2" gives 1, then 10 + 17 = 27, then 272. A blank
    // counts as 240.
    unsigned v = 0;
    for (uint8_t d : digits) v = v * 10 + static_cast<uint8_t>(d - '0');
    return v & 0xFFFF;
}

std::string bytes_at(std::span<const uint8_t> bytes, size_t at, size_t count) {
    return std::string(bytes.begin() + at, bytes.begin() + at + count);
}

}  // namespace

IdentityFindings find_identity(std::span<const uint8_t> f000, std::span<const uint8_t> image) {
    IdentityFindings f;
    for (uint32_t at = 0; at < last_tag_position && at + 12 <= f000.size(); at += 4)
        if (bytes_at(f000, at, 4) == tag) {
            f.board = IdentityBlock{bytes_at(f000, at + 4, 4), bytes_at(f000, at + 9, 3),
                                    version_of(f000.subspan(at + 9, 3)), at};
            break;
        }
    if (!f.board) {
        f.outcome = IdentityOutcome::no_tag;
        return f;
    }
    // The first match whose version digits lie inside the file.
    for (size_t at = 0; at + 8 <= image.size(); at += 4)
        if (bytes_at(image, at, 4) == f.board->identity) {
            f.image =
                IdentityBlock{f.board->identity, bytes_at(image, at + 5, 3),
                              version_of(image.subspan(at + 5, 3)), static_cast<uint32_t>(at)};
            break;
        }
    if (!f.image)
        f.outcome = IdentityOutcome::not_found;
    else if (f.image->version < f.board->version)
        f.outcome = IdentityOutcome::older;
    return f;
}

const char* identity_outcome_name(IdentityOutcome outcome) {
    switch (outcome) {
        case IdentityOutcome::pass:
            return "pass";
        case IdentityOutcome::no_tag:
            return "no-tag";
        case IdentityOutcome::not_found:
            return "not-found";
        case IdentityOutcome::older:
            return "older";
    }
    return "pass";
}

std::string printable(std::string_view bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        // The backslash is escaped too, so that a literal "\x0A" in the bytes cannot be mistaken
        // for an escaped line feed.
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

}  // namespace kovpreflight
