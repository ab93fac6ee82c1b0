/*
 * Turns text such as 2/3 into a shard's number and count, or into one line telling the user what
 * is wrong. Both halves must parse as plain numbers before their ranges are looked at.
 */
#include "shard_option.h"

#include <charconv>
#include <limits>

namespace kovcut {

namespace {

// Decimal digits only: no sign, no blank, no leading "+".
bool read_count(std::string_view digits, unsigned& value) {
    // Nine digits reach at most 999999999, which fits a 32-bit unsigned.
    if (digits.empty() || digits.size() > 9) return false;
    for (char c : digits)
        if (c < '0' || c > '9') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc{} && end == digits.data() + digits.size();
}

}  // namespace

std::variant<CampaignSetup::Shard, std::string> parse_shard(const std::string& text) {
    const std::string named = "--shard '" + text + "'";
    // The first slash splits the text, so 1/2/3 leaves "2/3" as the count, which is refused for
    // its slash.
    const size_t slash = text.find('/');
    CampaignSetup::Shard shard;
    if (slash == std::string::npos ||
        !read_count(std::string_view(text).substr(0, slash), shard.index) ||
        !read_count(std::string_view(text).substr(slash + 1), shard.count))
        return named + " is not I/N: the shard's number, a slash and the count of shards (2/3)";
    // Tested before the index, because the next message quotes the range 1/N to N/N.
    if (shard.count == 0) return named + ": the count of shards is at least 1";
    if (shard.index == 0)
        return named + ": shards are numbered from 1, 1/" + std::to_string(shard.count) + " to " +
               std::to_string(shard.count) + "/" + std::to_string(shard.count) +
               " (a 0-based job index needs its +1)";
    if (shard.index > shard.count)
        return named + ": there are only " + std::to_string(shard.count) + " shards";
    return shard;
}

}  // namespace kovcut
