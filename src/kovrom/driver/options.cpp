// The command-line grammar: the file name, one blank, then options, each a
// slash, an optional minus and a letter (M followed directly by its digits),
// with exactly one character between an option and the next slash.
#include "kovrom/driver/options.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

// The command tail in the program segment prefix: a length byte at 80h, the
// characters from 81h, a carriage return after them. A position past FFh
// would leave the prefix, so it counts as the end of the tail.
constexpr uint16_t tail_length_offset = 0x80;
constexpr uint16_t tail_start = 0x81;
constexpr uint16_t prefix_end = 0xFF;
// DOS kernels with OEM number FFh keep the blank after the program name.
constexpr uint8_t oem_with_leading_blank = 0xFF;

struct OptionEntry {
    uint8_t letter;
    OptionFlags mask;
};

// Lookup order; the row with letter 0xFF ends the table.
constexpr OptionEntry option_table[] = {
    {'B', option_program_boot_block},
    {'N', option_program_nvram},
    {'L', option_support_lists},
    {'?', option_help},
    {'S', option_save},
    {'K', option_check_bios_id},
    {'O', option_direct_path},
    {'G', option_erase_gpnv},
    {'C', option_clear_cmos},
    {'A', 0x0000},  // accepted and ignored
    {'R', option_reboot},
    {'I', option_identify},
    {'M', option_mac_code},
    {0xFF, 0},
};

const OptionEntry* find_option(uint8_t letter) {
    for (const OptionEntry* row = option_table; row->letter != 0xFF; ++row)
        if (row->letter == letter) return row;
    return nullptr;
}

// Lower-case letters match their capitals: a code above 60h loses 20h.
uint8_t fold_case(uint8_t c) {
    return c > 0x60 ? static_cast<uint8_t>(c - 0x20) : c;
}

uint8_t hex_digit_value(char c) {
    auto value = static_cast<uint8_t>(fold_case(static_cast<uint8_t>(c)) - 0x30);
    if (value > 9) value = static_cast<uint8_t>(value - 7);  // 'A'..'F' follow '9' after 7 more
    return value;
}

// The M option writes its code into the board's flash: only real
// hexadecimal digits may make it up.
bool is_hex_digit(uint8_t c) {
    const uint8_t folded = fold_case(c);
    return (folded >= '0' && folded <= '9') || (folded >= 'A' && folded <= 'F');
}

uint8_t tail_char(uint16_t position) {
    return machine::psp_read8(static_cast<uint8_t>(position));
}

bool ends_mac_code(uint8_t c) {
    return c == ' ' || c == 0x00 || c == '\r';
}

class TailParser {
  public:
    void parse();

  private:
    void fail() { run.option_flags |= option_parameter_error; }
    bool parse_file_name();
    bool parse_option();
    bool read_mac_code();
    // Steps over the separator at `position_`; true when another option follows.
    bool next_option();

    uint16_t position_ = 0;
    uint16_t last_ = 0;  // position of the tail's last character
    bool negate_pending_ = false;
};

void TailParser::parse() {
    run.option_flags = default_option_flags;
    position_ = machine::dos_oem_number() == oem_with_leading_blank ? tail_start + 1 : tail_start;
    uint8_t length = machine::psp_read8(tail_length_offset);
    if (length < 2) return fail();
    last_ = static_cast<uint16_t>(tail_length_offset + length);
    if (!parse_file_name()) return;
    while (parse_option() && next_option()) {
    }
}

// The name is copied until a blank, a carriage return or a slash. The error
// bit is set before each character is looked at and cleared only by a blank
// or a carriage return, so a missing name ("/C") and a name glued to its
// option ("A.ROM/C") stay errors unless L, I or M forgives them.
bool TailParser::parse_file_name() {
    char* name = run.rom_file.file_name;
    uint8_t length = 0;
    for (;; ++position_) {
        run.option_flags |= option_parameter_error;
        if (position_ > prefix_end) return false;
        uint8_t c = tail_char(position_);
        if (c == '/') return true;
        if (c == ' ' || c == '\r') {
            run.option_flags &= static_cast<OptionFlags>(~option_parameter_error);
            return next_option();
        }
        if (length == max_file_name_length) return false;  // does not fit the field
        name[length++] = static_cast<char>(c);
        name[length] = '\0';
    }
}

bool TailParser::next_option() {
    if (position_ >= last_) return false;  // the tail ends here: parse complete
    ++position_;
    if (position_ > prefix_end || tail_char(position_) != '/') {
        fail();
        return false;
    }
    return true;
}

// `position_` stands on the option's slash; on success it stands on the
// character after the option (for M, the one that ended the digits).
bool TailParser::parse_option() {
    ++position_;
    if (position_ > prefix_end) {
        fail();
        return false;
    }
    uint8_t c = tail_char(position_);
    if (c == '-') {
        negate_pending_ = true;
        ++position_;
        c = position_ > prefix_end ? 0 : tail_char(position_);
        if (c == 's' || c == 'S') {
            fail();
            return false;
        }
    }
    uint8_t letter = fold_case(c);
    if (letter == 'L' || letter == 'I' || letter == 'M')
        run.option_flags &= static_cast<OptionFlags>(~option_parameter_error);
    const OptionEntry* row = find_option(letter);
    if (row == nullptr) {
        fail();
        return false;
    }
    ++position_;
    if (negate_pending_) {
        run.option_flags &= static_cast<OptionFlags>(~row->mask);
        negate_pending_ = false;
        return true;
    }
    run.option_flags |= row->mask;
    if (letter == 'M') return read_mac_code();
    return true;
}

// Digit pairs straight after the M; a blank, NUL or carriage return ends
// them, any other character that is not a hexadecimal digit is refused. The
// code bytes go to the store after its 4-byte header.
bool TailParser::read_mac_code() {
    uint8_t* tag = run.saved_mac_tag.bytes;
    uint8_t digits = 0;
    bool fits = true;
    for (;;) {
        if (position_ > prefix_end) break;
        uint8_t high = tail_char(position_);
        if (ends_mac_code(high)) break;
        ++position_;
        uint8_t low = position_ > prefix_end ? 0 : tail_char(position_);
        if (!is_hex_digit(high) || !(ends_mac_code(low) || is_hex_digit(low))) {
            fits = false;
            break;
        }
        if (ends_mac_code(low)) {
            ++digits;
            break;
        }
        ++position_;
        if (digits / 2 == max_mac_code_bytes) {
            fits = false;
            break;
        }
        tag[4 + digits / 2] = hex_pair_to_byte(static_cast<char>(high), static_cast<char>(low));
        digits = static_cast<uint8_t>(digits + 2);
    }
    tag[3] = static_cast<uint8_t>(digits / 2 + 4);
    if (!fits || position_ > prefix_end || digits == 0 || digits % 2 != 0) {
        fail();
        return false;
    }
    return true;
}

}  // namespace

void parse_command_line() {
    TailParser parser;
    parser.parse();
}

uint8_t hex_pair_to_byte(char high, char low) {
    return static_cast<uint8_t>(hex_digit_value(high) * 16 + hex_digit_value(low));
}

}  // namespace kovrom
