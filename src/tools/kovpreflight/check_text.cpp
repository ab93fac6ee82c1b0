#include "check_text.h"

#include <cstdio>

#include "kovimg/rom_layout.h"

namespace kovpreflight {

namespace {
constexpr uint32_t unit_size = kovimg::unit_size;
}  // namespace

std::string hex2(uint8_t value) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", value);
    return text;
}

std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string range_list(const std::vector<verdict::AddressRange>& ranges) {
    if (ranges.empty()) return "nothing";
    std::string text;
    for (size_t i = 0; i < ranges.size(); ++i)
        text += (i ? ", " : "") + ranges[i].name + " " + verdict::hex_address(ranges[i].first) +
                "-" + verdict::hex_address(ranges[i].last);
    return text;
}

std::string kept_text(const std::optional<std::vector<verdict::AddressRange>>& kept) {
    return kept ? range_list(*kept) : "not known";
}

// Consecutive unit addresses as ranges: "FFFFC000-FFFFFFFF".
std::string unit_ranges(const std::vector<uint32_t>& units) {
    std::string text;
    for (size_t i = 0; i < units.size();) {
        size_t j = i;
        while (j + 1 < units.size() && units[j + 1] == units[j] + unit_size) ++j;
        text += (text.empty() ? "" : ", ") + verdict::hex_address(units[i]) + "-" +
                verdict::hex_address(units[j] + unit_size - 1);
        i = j + 1;
    }
    return text;
}

std::string code_text(const std::optional<MacRecordSeen>& record) {
    if (!record) return "none";
    return (record->code.empty() ? std::string("(no code)") : hex_bytes(record->code)) + " at " +
           verdict::hex_address(record->address);
}

bool same_code(const std::optional<MacRecordSeen>& a, const std::optional<MacRecordSeen>& b) {
    return a.has_value() == b.has_value() && (!a || a->code == b->code);
}

Check make_check(const char* id, const char* title) {
    Check c;
    c.id = id;
    c.title = title;
    return c;
}

void warn(Check& c, const std::string& reason) {
    if (c.status != Status::fail) c.status = Status::warn;
    c.reasons.push_back(reason);
}

void fail(Check& c, const std::string& reason) {
    c.status = Status::fail;
    c.reasons.push_back(reason);
}

namespace {

std::string field_in(const std::string& text, const std::string& label) {
    const size_t at = text.rfind(label);
    if (at == std::string::npos) return "";
    const size_t first = at + label.size();
    size_t end = text.find_first_of("\r\n", first);
    if (end == std::string::npos) end = text.size();
    std::string field = text.substr(first, end - first);
    while (!field.empty() && (field.back() == ' ' || field.back() == '\0')) field.pop_back();
    return field;
}

}  // namespace

std::string shown_field(const sim::SessionResult& run, const std::string& label) {
    for (auto line = run.screen.rbegin(); line != run.screen.rend(); ++line)
        if (line->find(label) != std::string::npos) return field_in(*line, label);
    return field_in(run.console, label);
}

std::string size_text(uint64_t bytes) {
    if (bytes >= 0x100000 && bytes % 0x100000 == 0) return std::to_string(bytes / 0x100000) + "M";
    if (bytes >= 0x400 && bytes % 0x400 == 0) return std::to_string(bytes / 0x400) + "K";
    return std::to_string(bytes) + " bytes";
}

std::string time_text(uint64_t us) {
    char text[32];
    if (us >= 1'000'000)
        std::snprintf(text, sizeof text, "%.2f s", static_cast<double>(us) / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f ms", static_cast<double>(us) / 1e3);
    return text;
}

}  // namespace kovpreflight
