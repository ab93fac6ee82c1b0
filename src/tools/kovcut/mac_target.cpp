/*
 * Works out what a MAC code update should leave in the flash and tells which record a flash holds.
 * mac_option_digits gives the digits that mac_target takes; mac_target finds the old record,
 * builds the new one and applies it to a copy of the flash; record_state then compares a flash
 * with both records at that same offset. The flash passed to mac_target is not changed.
 */
#include "mac_target.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "kovimg/rom_layout.h"

namespace kovcut {

namespace {

// The three characters of "$MA" and the length byte, which counts the header too: 12 digits are 6
// code bytes and give a length of 10.
constexpr size_t record_header = 4;

}  // namespace

// The first match wins, in either letter case. A bare "/M" gives an empty string, not nullopt, and
// mac_target refuses that.
std::optional<std::string> mac_option_digits(const std::vector<std::string>& options) {
    for (const std::string& o : options)
        if (o.size() >= 2 && o[0] == '/' && std::toupper(static_cast<unsigned char>(o[1])) == 'M')
            return o.substr(2);
    return std::nullopt;
}

MacTarget mac_target(const std::vector<uint8_t>& flash, const std::string& digits,
                     uint8_t firmware_class, uint32_t boot_block_size) {
    if (digits.empty() || digits.size() % 2 != 0 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
        throw std::invalid_argument("/M" + digits +
                                    " names no MAC code: give an even number of hex digits");
    const auto size = static_cast<uint32_t>(flash.size());
    // The flash must hold at least kovimg::top_block_size bytes, for this subtraction and for the
    // span below.
    const uint32_t top = size - kovimg::top_block_size;
    const std::span<const uint8_t> top_bytes(flash.data() + top, kovimg::top_block_size);
    const std::optional<kovimg::MacRecord> board = kovimg::find_mac_record(top_bytes);
    if (!board)
        throw std::invalid_argument(
            "the board's flash holds no MAC record in its top 64 KiB (give --flash with an image "
            "made by kovimg make --mac)");

    MacTarget target;
    target.record_offset = top + board->offset;
    const uint32_t old_end = std::min(target.record_offset + board->length, size);
    target.old_record.assign(flash.begin() + target.record_offset, flash.begin() + old_end);
    target.new_record = {'$', 'M', 'A', static_cast<uint8_t>(record_header + digits.size() / 2)};
    for (size_t i = 0; i < digits.size(); i += 2)
        target.new_record.push_back(
            static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
    target.after = flash;
    if (target.new_record.size() != target.old_record.size()) return target;

    std::copy(target.new_record.begin(), target.new_record.end(),
              target.after.begin() + target.record_offset);
    if (firmware_class == kovimg::checksum_class) {
        const std::span<uint8_t> block(target.after.data() + top, kovimg::top_block_size);
        const uint16_t field = kovimg::checksum_field(block);
        // The field is zeroed before the sum so that the old checksum takes no part in it. The new
        // code must already be in place by now, since the sum is taken over the changed block.
        kovimg::write_le32(block, field, 0);
        kovimg::write_le32(block, field, kovimg::boot_block_sum(block, boot_block_size));
    }
    return target;
}

RecordState record_state(const MacTarget& target, const std::vector<uint8_t>& flash) {
    const auto at = flash.begin() + target.record_offset;
    const auto holds = [&](const std::vector<uint8_t>& record) {
        return static_cast<size_t>(flash.end() - at) >= record.size() &&
               std::equal(record.begin(), record.end(), at);
    };
    // Tested first, so a new code equal to the old one counts as new_code.
    if (holds(target.new_record)) return RecordState::new_code;
    if (holds(target.old_record)) return RecordState::old_code;
    return RecordState::neither;
}

}  // namespace kovcut
