/*
 * Compares two finished runs of one scenario and puts each disagreement into words. Each part of
 * the results (end, console, screen, flash, report, drive files) goes through its own check, which
 * appends paragraphs to one shared list, so an empty list means agreement on what is compared. The
 * byte and text checks find the first mismatch and quote a little of both sides from there. Bus
 * traces are handled in two steps: the digests give an index, and the caller then supplies texts
 * around that index for the marked listing.
 */
#include "build_comparison.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <sstream>

#include "sim/core/run_end.h"
#include "support/images.h"

namespace kovrom_test {

namespace {

constexpr size_t context_bytes = 48;

// When one string is a prefix of the other, the result is the shorter length; for equal strings it
// is their common size. The result is therefore never past the end of either string, which the
// substr calls in the callers rely on.
size_t first_mismatch(std::string_view a, std::string_view b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

// The mark ">>" stands just before the byte at `at`. With `at` 60 the text starts at byte 12
// behind a leading "..."; with `at` 20 it starts at byte 0 without one. A string that ends at the
// mismatch shows nothing after the mark.
std::string around(std::string_view bytes, size_t at) {
    const size_t from = at > context_bytes ? at - context_bytes : 0;
    std::string text = escaped(bytes.substr(from, at - from)) + " >>" +
                       escaped(bytes.substr(std::min(at, bytes.size()), context_bytes));
    return (from > 0 ? "..." : "") + text;
}

// Shows up to 16 bytes from `at`, fewer near the end and none when the string stops there.
std::string hex_row(std::string_view bytes, size_t at) {
    std::string text;
    char digits[4];
    for (size_t i = at; i < std::min(bytes.size(), at + 16); ++i) {
        // Without the cast a byte such as 90h could be a negative char, widen to FFFFFF90h and be
        // cut by the four-byte buffer to " FF".
        std::snprintf(digits, sizeof digits, " %02X", static_cast<uint8_t>(bytes[i]));
        text += digits;
    }
    return text;
}

// The view borrows the vector's memory, so it must not outlive the vector.
std::string_view view_of(const std::vector<uint8_t>& bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A byte string that differs: its sizes, the first offset and the bytes
// from there, in hex (`hex`) or escaped text.
std::string bytes_difference(const std::string& what, std::string_view host, std::string_view com,
                             bool hex) {
    const size_t at = first_mismatch(host, com);
    std::ostringstream out;
    out << what << ": sizes " << host.size() << " and " << com.size() << ", first difference at ";
    char offset[24];
    std::snprintf(offset, sizeof offset, hex ? "%05zXh" : "%zu", at);
    out << offset;
    if (hex) {
        size_t differing = 0;
        // Counts only over the length both strings share. Sizes 4 and 6 with four equal bytes give
        // offset 4 and a count of 0, so the sizes in the heading carry that difference.
        for (size_t i = at; i < std::min(host.size(), com.size()); ++i)
            differing += host[i] != com[i];
        out << " (" << differing << " bytes differ)\n  host      " << hex_row(host, at)
            << "\n  KOVROM.COM" << hex_row(com, at);
    } else {
        out << "\n  host       " << around(host, at) << "\n  KOVROM.COM " << around(com, at);
    }
    return out.str();
}

std::string shortened(const nlohmann::json& value) {
    std::string text = value.dump();
    return text.size() > 160 ? text.substr(0, 160) + "..." : text;
}

bool build_dependent(const std::string& key) {
    for (const char* skipped : build_dependent_report_keys)
        if (key == skipped) return true;
    return false;
}

// Null or "none" on the KOVROM.COM side excuses these keys whatever the host reports. Another
// value there is compared as usual, and a host value that is missing does not excuse it.
bool left_out_by_the_com_runner(const std::string& key, const nlohmann::json& com) {
    for (const char* read : runner_read_report_keys)
        if (key == read) return com.is_null() || com == "none";
    return false;
}

void report_differences(const nlohmann::json& host, const nlohmann::json& com,
                        std::vector<std::string>& out) {
    // The union of both key sets, so a key present on one side only is still visited; the set also
    // keeps the output in key order.
    std::set<std::string> keys;
    for (const auto& [key, value] : host.items()) keys.insert(key);
    for (const auto& [key, value] : com.items()) keys.insert(key);
    for (const std::string& key : keys) {
        if (build_dependent(key)) continue;
        // Stands in for a missing key, so a key absent on one side equals an explicit null on the
        // other. It is a named object because `a` and `b` are references that may bind to it.
        const nlohmann::json none;
        const nlohmann::json& a = host.contains(key) ? host.at(key) : none;
        const nlohmann::json& b = com.contains(key) ? com.at(key) : none;
        if (a == b || left_out_by_the_com_runner(key, b)) continue;
        std::string where = "report \"" + key + "\"";
        std::string text;
        // For two arrays only the first differing element is shown. Lengths 2 and 3 with two equal
        // elements give index 2 and "(none)" for the host.
        if (a.is_array() && b.is_array()) {
            size_t i = 0;
            while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
            // Appended piece by piece: g++ 12 at -O3 reports a false overlap
            // (-Wrestrict) in "literal" + temporary string.
            where += '[';
            where += std::to_string(i);
            where += "] (of ";
            where += std::to_string(a.size());
            where += " and ";
            where += std::to_string(b.size());
            where += ')';
            text = "\n  host       " + (i < a.size() ? shortened(a[i]) : "(none)") +
                   "\n  KOVROM.COM " + (i < b.size() ? shortened(b[i]) : "(none)");
        } else if (a.is_string() && b.is_string()) {
            text = "\n  host       " +
                   around(a.get<std::string>(),
                          first_mismatch(a.get<std::string>(), b.get<std::string>())) +
                   "\n  KOVROM.COM " +
                   around(b.get<std::string>(),
                          first_mismatch(a.get<std::string>(), b.get<std::string>()));
        } else {
            text = "\n  host       " + shortened(a) + "\n  KOVROM.COM " + shortened(b);
        }
        out.push_back(where + text);
    }
}

void file_differences(const std::map<std::string, std::string>& host,
                      const std::map<std::string, std::string>& com,
                      std::vector<std::string>& out) {
    for (const auto& [name, bytes] : host) {
        auto other = com.find(name);
        if (other == com.end())
            out.push_back("drive: " + name + " is left by the host build only");
        else if (other->second != bytes)
            out.push_back(bytes_difference("drive file " + name, bytes, other->second, true));
    }
    // Files on both sides were compared in the loop above, so this pass looks only for names the
    // host lacks.
    for (const auto& [name, bytes] : com)
        if (!host.count(name)) out.push_back("drive: " + name + " is left by KOVROM.COM only");
}

}  // namespace

std::vector<std::string> result_differences(const ScenarioResult& host, const ScenarioResult& com) {
    std::vector<std::string> out;
    if (host.end != com.end || host.message != com.message)
        out.push_back(std::string("end: host ") + sim::run_end_name(host.end) + " \"" +
                      host.message + "\", KOVROM.COM " + sim::run_end_name(com.end) + " \"" +
                      com.message + "\"");
    if (host.console != com.console)
        out.push_back(bytes_difference("console", host.console, com.console, false));
    // Runs to the longer screen, so an extra line on one side shows up against "(none)".
    for (size_t row = 0; row < std::max(host.screen.size(), com.screen.size()); ++row) {
        const std::string a = row < host.screen.size() ? host.screen[row] : "(none)";
        const std::string b = row < com.screen.size() ? com.screen[row] : "(none)";
        if (a == b) continue;
        out.push_back("screen line " + std::to_string(row) + "\n  host       \"" + a +
                      "\"\n  KOVROM.COM \"" + b + "\"");
        // One line is enough: after a shift or scroll the rows below would mostly differ too.
        break;
    }
    if (host.flash != com.flash)
        out.push_back(bytes_difference("flash", view_of(host.flash), view_of(com.flash), true));
    report_differences(host.report, com.report, out);
    file_differences(host.files, com.files, out);
    return out;
}

std::optional<uint64_t> first_trace_difference(const std::vector<uint64_t>& host,
                                               const std::vector<uint64_t>& com) {
    // The form with both end iterators stops at the shorter list. Five entries against seven, with
    // the first five equal, give index 5; only when both lists end together is there no
    // difference.
    const auto [a, b] = std::mismatch(host.begin(), host.end(), com.begin(), com.end());
    if (a == host.end() && b == com.end()) return std::nullopt;
    return static_cast<uint64_t>(a - host.begin());
}

std::string trace_difference_text(uint64_t index, uint64_t from,
                                  const std::vector<std::string>& host,
                                  const std::vector<std::string>& com, uint64_t host_entries,
                                  uint64_t com_entries) {
    std::ostringstream out;
    out << "bus trace: first difference at entry " << index << " (of " << host_entries << " and "
        << com_entries << "; reads of one place are one entry, times left out)";
    // The pairs hold pointers, so the two lists of texts are not copied.
    for (const auto& [name, lines] : {std::pair{"host", &host}, std::pair{"KOVROM.COM", &com}}) {
        out << "\n  " << name << ":";
        for (size_t i = 0; i < lines->size(); ++i)
            out << "\n    " << (from + i == index ? ">> " : "   ") << from + i << "  "
                << (*lines)[i];
        // Marks a trace too short to have the entry. With `from` 2 and eight lines, entries 2 to 9
        // are shown, and for index 10 this line stands in their place.
        if (from + lines->size() <= index) out << "\n    >> " << index << "  (trace ends)";
    }
    return out.str();
}

}  // namespace kovrom_test
