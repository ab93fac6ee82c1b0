// The pieces of text the checks' lines are made of: addresses and ranges,
// sizes and times, and what the utility showed on its screen.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "image_records.h"
#include "preflight.h"
#include "sim/session.h"
#include "verdict/board_verdict.h"

namespace kovpreflight {

std::string hex2(uint8_t value);              // "3F"
std::string quoted(const std::string& text);  // "\"text\""
// "boot block FFFFC000-FFFFFFFF, NVRAM area ..." or "nothing".
std::string range_list(const std::vector<verdict::AddressRange>& ranges);
// As range_list, or "not known".
std::string kept_text(const std::optional<std::vector<verdict::AddressRange>>& kept);
// Consecutive unit addresses as ranges: "FFFFC000-FFFFFFFF".
std::string unit_ranges(const std::vector<uint32_t>& units);
// "001122334455 at FFFFF600", or "none".
std::string code_text(const std::optional<MacRecordSeen>& record);
bool same_code(const std::optional<MacRecordSeen>& a, const std::optional<MacRecordSeen>& b);

// A check of `id` with no result yet, and a reason that makes it warn or fail.
Check make_check(const char* id, const char* title);
void warn(Check& c, const std::string& reason);
void fail(Check& c, const std::string& reason);

// What the run showed after `label`, up to the line's end, trailing blanks
// cut: on its final screen (the firmware writes the service's part name
// straight into video memory), else in its console bytes; empty when none.
std::string shown_field(const sim::SessionResult& run, const std::string& label);

// "256K", "1M", "12K", "3000 bytes".
std::string size_text(uint64_t bytes);
// "5.56 s", "412.3 ms".
std::string time_text(uint64_t us);

}  // namespace kovpreflight
