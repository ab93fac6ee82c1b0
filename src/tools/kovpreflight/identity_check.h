// What the identity check of /K finds: the running firmware's identity block
// ("_TG_", four identity bytes, a byte, three version digits, at an offset
// of segment F000 that is a multiple of 4) and the same four bytes in the
// image at a file offset that is a multiple of 4, with the version digits
// five bytes after them. Worked out from the identity block's format, apart
// from the utility.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kovpreflight {

struct IdentityBlock {
    std::string identity;  // four bytes as they stand
    std::string digits;    // three bytes as they stand
    unsigned version = 0;
    uint32_t offset = 0;  // F000 offset of the tag, or file offset of the identity
};

enum class IdentityOutcome { pass, no_tag, not_found, older };

struct IdentityFindings {
    std::optional<IdentityBlock> board;
    std::optional<IdentityBlock> image;
    IdentityOutcome outcome = IdentityOutcome::pass;
};

// `f000`: the running firmware's segment; `image`: the whole file.
IdentityFindings find_identity(std::span<const uint8_t> f000, std::span<const uint8_t> image);

const char* identity_outcome_name(IdentityOutcome outcome);  // "pass", "no-tag", ...
// Bytes as text: printable ASCII as it stands, others as \xNN.
std::string printable(std::string_view bytes);

}  // namespace kovpreflight
