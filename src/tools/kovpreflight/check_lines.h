// What the preflight found, gathered for the checks, the document and the
// maps: the board at power-on, the areas, the records, the dry run and the
// campaign.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "exposure.h"
#include "flash_areas.h"
#include "identity_check.h"
#include "image_records.h"
#include "preflight.h"
#include "sim/session.h"

namespace kovpreflight {

struct Findings {
    const Request* request = nullptr;
    std::vector<uint8_t> before;  // the flash at power-on
    std::vector<uint8_t> f000;    // the running firmware's segment
    sim::Board board;             // with `before` as its flash
    std::string tail;             // the dry run's command tail
    FlashAreas areas;
    IdentityFindings identity;
    RecordFindings records;
    std::vector<uint8_t> expected;  // the flash a complete update leaves
    std::vector<uint32_t> unwritable;
    sim::SessionResult dry;
    bool completed = false;
    // What the utility showed in the dry run: its chipset line, and the part
    // (the vendor line of the direct path, the service's part name).
    std::string chipset_line;
    std::string part_shown;
    verdict::Verdict verdict;
    bool k_given = false;
    std::string k_message;  // the utility's refusal under /K; empty when it passes
    Exposure exposure;
};

// The direct path ended with an error before it erased anything, where it
// identifies the part (before its vendor line, or right after "Unknow Flash").
bool part_refused(const Findings& f);

// Erases and programs of the dry run: the part's on the direct path; the
// units erased and the bytes written through the service on the other.
uint64_t erase_count(const Findings& f);
uint64_t program_count(const Findings& f);

std::vector<Unit> unit_list(const Findings& f);
// The checks in their order, each with its line and its reasons.
std::vector<Check> make_checks(const Findings& f);
nlohmann::json findings_json(const Findings& f, const Preflight& p);

// What the run showed after `label`, up to the line's end, trailing blanks
// cut: on its final screen (the firmware writes the service's part name
// straight into video memory), else in its console bytes; empty when none.
std::string shown_field(const sim::SessionResult& run, const std::string& label);

// "256K", "1M", "12K", "3000 bytes".
std::string size_text(uint64_t bytes);
// "5.56 s", "412.3 ms".
std::string time_text(uint64_t us);

}  // namespace kovpreflight
