// The MAC digit pair conversion: either case, and the same arithmetic for
// characters that are not hexadecimal digits (the conversion refuses nothing;
// the command-line parser refuses such characters before it converts a pair).
#include <gtest/gtest.h>

#include "kovrom/driver/options.h"

namespace {

struct HexPairCase {
    char high;
    char low;
    uint8_t expected;
};

TEST(OptionsHexPair, ConvertsDigitsOfEitherCaseAndFoldsOtherCharacters) {
    const HexPairCase cases[] = {
        {'0', '0', 0x00},
        {'0', '9', 0x09},
        {'1', '0', 0x10},
        {'9', '9', 0x99},
        {'A', 'F', 0xAF},
        {'a', 'f', 0xAF},
        {'F', 'f', 0xFF},
        {'c', '3', 0xC3},
        // Not digits: 'G' is one past 'F' -> 16; 'g' folds to 'G'; ':' is
        // '9' + 1 -> 10 - 7 = 3; '/' wraps below '0' -> 0xFF - 7 = 0xF8;
        // the byte is taken modulo 256.
        {'G', '0', 0x00},
        {'0', 'g', 0x10},
        {'0', '`', 0x29},  // 60h is not folded: 60h - 30h - 7
        {'0', ':', 0x03},
        {'0', '/', 0xF8},
        {'Z', 'Z', 0x53},
    };
    for (const HexPairCase& c : cases) {
        EXPECT_EQ(kovrom::hex_pair_to_byte(c.high, c.low), c.expected)
            << "'" << c.high << "' '" << c.low << "'";
    }
}

}  // namespace
