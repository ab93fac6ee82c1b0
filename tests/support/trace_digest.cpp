#include "trace_digest.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

namespace kovrom_test {

namespace {

// Conventional RAM ends where the video memory begins.
constexpr uint32_t ram_end = 0xA0000;

uint64_t fnv1a(std::string_view text) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (char c : text) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// The fields of "io  W 0064  D1" or "mem R FFFC5555  AA".
struct Cycle {
    std::string_view space, dir, address, value;
};

bool split_cycle(std::string_view text, Cycle& cycle) {
    std::string_view fields[4];
    size_t count = 0;
    size_t at = 0;
    while (count < 4) {
        while (at < text.size() && text[at] == ' ') ++at;
        if (at == text.size()) break;
        size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        fields[count++] = text.substr(at, end - at);
        at = end;
    }
    if (count != 4) return false;
    cycle = {fields[0], fields[1], fields[2], fields[3]};
    return true;
}

}  // namespace

TraceDigest::TraceDigest(bool keep_lines, uint64_t text_from, uint64_t text_to)
    : keep_lines_(keep_lines), text_from_(text_from), text_to_(text_to) {}

std::streambuf::int_type TraceDigest::Buffer::overflow(int_type c) {
    if (c == traits_type::eof()) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    xsputn(&ch, 1);
    return c;
}

std::streamsize TraceDigest::Buffer::xsputn(const char* s, std::streamsize n) {
    std::string& pending = owner_.pending_;
    for (std::streamsize i = 0; i < n; ++i) {
        if (s[i] != '\n') {
            pending += s[i];
            continue;
        }
        owner_.take_line(pending);
        pending.clear();
    }
    return n;
}

void TraceDigest::take_line(const std::string& line) {
    if (keep_lines_) lines_.push_back(line);
    // Everything after the time stamp ("      12.345 us  ").
    const size_t stamp_end = line.find(" us  ");
    const std::string_view text =
        stamp_end == std::string::npos ? std::string_view(line)
                                       : std::string_view(line).substr(stamp_end + 5);
    Cycle cycle;
    if (text.substr(0, 3) == "-- " || !split_cycle(text, cycle)) {
        end_group();
        emit(std::string(text));
        return;
    }
    const bool memory = cycle.space == "mem";
    if (memory && std::strtoul(std::string(cycle.address).c_str(), nullptr, 16) < ram_end) return;
    if (cycle.dir != "R") {
        end_group();
        emit(std::string(text));
        return;
    }
    // Reads of one place stay one group; the width is part of the place.
    std::string place = std::string(cycle.space) + " R " + std::string(cycle.address) + "/" +
                        std::to_string(cycle.value.size());
    if (place != group_) {
        end_group();
        group_ = std::move(place);
        group_is_memory_ = memory;
    }
    const std::string value(cycle.value);
    const bool seen =
        group_is_memory_
            ? std::find(group_values_.begin(), group_values_.end(), value) != group_values_.end()
            : !group_values_.empty() && group_values_.back() == value;
    if (!seen) group_values_.push_back(value);
}

void TraceDigest::end_group() {
    if (group_.empty()) return;
    std::string entry = group_ + ":";
    for (const std::string& value : group_values_) entry += " " + value;
    group_.clear();
    group_values_.clear();
    emit(entry);
}

void TraceDigest::emit(const std::string& entry) {
    const uint64_t index = hashes_.size();
    if (index >= text_from_ && index < text_to_) texts_.push_back(entry);
    hashes_.push_back(fnv1a(entry));
}

void TraceDigest::finish() {
    stream_.flush();
    if (!pending_.empty()) {
        take_line(pending_);
        pending_.clear();
    }
    end_group();
}

}  // namespace kovrom_test
