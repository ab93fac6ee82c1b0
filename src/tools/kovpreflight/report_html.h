// The preflight as one self-contained HTML page: the verdict (the element
// with id "verdict" holds exactly its text), the reasons, the checks, the
// board's flash before the update (kovimg's picture of its regions and
// records) and what the dry run did to it (kovsim's run map), the units that
// change by region, and the timeline strip of the run with the cuts. It
// loads nothing: its style sheet and pictures are inline, and it has no
// script.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace kovpreflight {

// What the pictures need beyond the JSON document, whose region sizes and
// per-unit counts of the dry run they use. A map whose flash is left empty
// is not drawn.
struct ReportPictures {
    std::span<const uint8_t> flash_before;  // the board's flash at power-on
    std::span<const uint8_t> flash_after;   // as the dry run left it
    std::span<const uint8_t> image;         // the file the update writes
};

// Throws nlohmann::json::exception for a document without the keys the
// page needs.
std::string html_report(const nlohmann::json& document, const ReportPictures& pictures);

}  // namespace kovpreflight
