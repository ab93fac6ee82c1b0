#include "tail_request.h"

namespace verdict {

namespace {

// The option letters and the bits they set; the minus form clears them.
enum Bit : uint16_t {
    bit_error = 0x0001,
    bit_boot_block = 0x0002,
    bit_nvram = 0x0004,
    bit_list = 0x0008,
    bit_help = 0x0010,
    bit_save = 0x0020,
    bit_identity_check = 0x0040,
    bit_direct = 0x0080,
    bit_gpnv = 0x0100,
    bit_clear_cmos = 0x0200,
    bit_reset = 0x0400,
    bit_identify = 0x0800,
    bit_mac = 0x1000,
};

struct Letter {
    char letter;
    uint16_t bits;
};

constexpr Letter letters[] = {
    {'B', bit_boot_block}, {'N', bit_nvram},
    {'L', bit_list},       {'?', bit_help},
    {'S', bit_save},       {'K', bit_identity_check},
    {'O', bit_direct},     {'G', bit_gpnv},
    {'C', bit_clear_cmos}, {'A', 0},
    {'R', bit_reset},      {'I', bit_identify},
    {'M', bit_mac},
};

// Codes above 60h lose 20h: lower-case letters read as capitals.
char folded(char c) {
    const auto code = static_cast<unsigned char>(c);
    return static_cast<char>(code > 0x60 ? code - 0x20 : code);
}

bool ends_code(char c) {
    return c == ' ' || c == '\0' || c == '\r';
}

// The option bits the tail gives, bit_error among them for a refused tail.
uint16_t parse(std::string_view tail, uint8_t dos_oem_number, std::string& name) {
    // Past the tail the prefix holds the carriage return DOS puts there.
    const auto at = [&](size_t i) { return i < tail.size() ? tail[i] : '\r'; };
    uint16_t bits = bit_boot_block | bit_nvram;
    if (tail.size() < 2) return bits | bit_error;
    const size_t last = tail.size() - 1;
    size_t p = dos_oem_number == 0xFF ? 1 : 0;
    // The name, up to a blank, a carriage return or a slash. The error bit
    // stands while it is copied; a slash right after it leaves the bit set.
    for (;; ++p) {
        const char c = at(p);
        if (c == '/') {
            bits |= bit_error;
            break;
        }
        if (c == ' ' || c == '\r') {
            if (p >= last) return bits;
            if (at(++p) != '/') return bits | bit_error;
            break;
        }
        name += c;
    }
    // `p` stands on an option's slash.
    for (;;) {
        size_t q = p + 1;
        const bool minus = at(q) == '-';
        if (minus && folded(at(++q)) == 'S') return bits | bit_error;
        const char letter = folded(at(q));
        if (letter == 'L' || letter == 'I' || letter == 'M') bits &= ~bit_error;
        const Letter* row = nullptr;
        for (const Letter& l : letters)
            if (l.letter == letter) row = &l;
        if (!row) return bits | bit_error;
        size_t separator = q + 1;
        if (minus) {
            bits &= static_cast<uint16_t>(~row->bits);
        } else {
            bits |= row->bits;
            if (letter == 'M') {
                size_t digits = 0;
                while (!ends_code(at(separator))) ++separator, ++digits;
                if (digits == 0 || digits % 2 != 0) return bits | bit_error;
            }
        }
        if (separator >= last) return bits;
        p = separator + 1;
        if (at(p) != '/') return bits | bit_error;
    }
}

}  // namespace

TailRequest read_tail_request(std::string_view characters, uint8_t dos_oem_number) {
    TailRequest request;
    const uint16_t bits = parse(characters, dos_oem_number, request.file_name);
    request.keep_boot_block = !(bits & bit_boot_block);
    request.keep_nvram = !(bits & bit_nvram);
    request.direct = (bits & (bit_direct | bit_identify)) != 0;
    // The program's order of dispatch.
    if (bits & bit_error)
        request.job = bits & bit_mac ? Job::mac_error : Job::usage;
    else if (bits & bit_help)
        request.job = Job::usage;
    else if (bits & bit_gpnv)
        request.job = Job::gpnv_erase;
    else if (bits & bit_identify)
        request.job = bits & bit_save ? Job::save : Job::identify;
    else if (bits & bit_list)
        request.job = Job::list;
    else if (bits & bit_mac)
        request.job = Job::mac_code;
    else if (bits & bit_save)
        request.job = Job::save;
    else
        request.job = Job::update;
    return request;
}

}  // namespace verdict
