// Hexadecimal digit pairs of the MAC code option.
#include "kovrom/driver/options.h"

namespace kovrom {
namespace {

uint8_t hex_digit_value(char c) {
    auto code = static_cast<uint8_t>(c);
    if (code > 0x60) code = static_cast<uint8_t>(code - 0x20);  // fold lower case
    auto value = static_cast<uint8_t>(code - 0x30);
    if (value > 9) value = static_cast<uint8_t>(value - 7);  // 'A'..'F' follow '9' after 7 more
    return value;
}

}  // namespace

uint8_t hex_pair_to_byte(char high, char low) {
    return static_cast<uint8_t>(hex_digit_value(high) * 16 + hex_digit_value(low));
}

}  // namespace kovrom
