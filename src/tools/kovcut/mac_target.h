// The MAC code update's expected outcome, worked out from the board's flash
// and the command line: the board's "$MA" record in the top 64 KiB takes the
// new code, and firmware of class 38h gets its boot block checksum
// recomputed over the changed bytes. Every other byte stays as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kovcut {

// The hexadecimal digits of the "/M" option among `options`; none when the
// options hold no "/M".
std::optional<std::string> mac_option_digits(const std::vector<std::string>& options);

struct MacTarget {
    uint32_t record_offset = 0;  // in the part
    std::vector<uint8_t> old_record;
    std::vector<uint8_t> new_record;  // "$MA", its length, the code
    std::vector<uint8_t> after;       // the flash a complete update leaves
};

// Throws std::invalid_argument for digits that name no code, or a flash
// without a record. A new record of another length leaves `after` as the
// flash was: the update must then refuse.
MacTarget mac_target(const std::vector<uint8_t>& flash, const std::string& digits,
                     uint8_t firmware_class, uint32_t boot_block_size);

enum class RecordState : char { old_code = 'o', new_code = 'n', neither = 'x' };

// What the record's bytes hold in `flash`.
RecordState record_state(const MacTarget& target, const std::vector<uint8_t>& flash);

}  // namespace kovcut
