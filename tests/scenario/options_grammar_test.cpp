// The command-line grammar on whole runs: the option set, the file name and
// the MAC record the parser leaves, for raw command tails as DOS stores them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kovrom/run/run_state.h"
#include "support/images.h"
#include "support/scenario.h"

namespace {

using kovrom_test::run_scenario;
using kovrom_test::Scenario;

// Each test hands a raw command tail to parse(), which runs the whole program on a simulated board
// and returns the state left behind; the test then compares the option flags and the parsed name
// or MAC store. An accepted tail without options ends with flags 0x0006, option letters add or
// clear bits on top of that, and bit 0 marks a tail the parser refused. Bits set before a refusal
// stay, so the expected flags also show how far the scan got.
constexpr uint16_t error_bit = 0x0001;

struct GrammarCase {
    const char* what;
    std::string tail;  // as it stands in the program segment prefix
    // Compared as a whole word with the default bits included: a name followed by /C expects
    // 0x0006 + 0x0200 = 0x0206, or 0x0207 if the tail is refused after /C took effect.
    uint16_t flags;
    std::string name;
};

// The tail goes in raw, with no blank added. The default OEM number FFh makes the program skip the
// first character, so callers that leave it at the default have to write the leading blank
// themselves.
kovrom::RunState parse(const std::string& tail, uint8_t oem = 0xFF) {
    Scenario s;
    s.board_profile = sim::load_board("default");
    s.board_profile->dos_oem_number = oem;
    s.raw_tail = tail;
    auto r = run_scenario(s);
    // An ASSERT cannot be used in a function that returns a value, so a run that ended otherwise
    // is reported here and its state is still handed back.
    EXPECT_EQ(r.end, sim::RunEnd::exit) << r.message;
    // Returned by value: kovrom::run is a single global that the next run works on too, and the
    // copy keeps this result apart from it.
    return kovrom::run;  // the state the run left
}

// One blank separates words and one may trail, but a second in a row is refused. " BIOS.ROM /C
// /R" gives 0x0207: /C took effect, the extra blank set bit 0, and /R (0x0400) was not reached. L
// (0x0008) and I (0x0800) are accepted without a name, while "/C /R" without one ends refused with
// 0x0607. A single extra letter after an option is passed over, two are not.
TEST(OptionsGrammar, NameBlanksAndSeparators) {
    const GrammarCase cases[] = {
        {"empty tail", "", 0x0007, ""},
        {"one character", " ", 0x0007, ""},
        {"name alone", " BIOS.ROM", 0x0006, "BIOS.ROM"},
        {"name and one trailing blank", " BIOS.ROM ", 0x0006, "BIOS.ROM"},
        {"name kept as typed", " bios.Rom", 0x0006, "bios.Rom"},
        {"name without extension", " BIOS", 0x0006, "BIOS"},
        {"one option", " BIOS.ROM /C", 0x0206, "BIOS.ROM"},
        {"option and one trailing blank", " BIOS.ROM /C ", 0x0206, "BIOS.ROM"},
        {"two trailing blanks", " BIOS.ROM /C  ", 0x0207, "BIOS.ROM"},
        {"two blanks before the option", " BIOS.ROM  /C", 0x0007, "BIOS.ROM"},
        {"two blanks between options", " BIOS.ROM /C  /R", 0x0207, "BIOS.ROM"},
        {"trailing word", " BIOS.ROM /C X", 0x0207, "BIOS.ROM"},
        {"word after the name", " BIOS.ROM X", 0x0007, "BIOS.ROM"},
        {"name glued to its option", " BIOS.ROM/C", 0x0207, "BIOS.ROM"},
        {"glued name forgiven by L", " BIOS.ROM/L", 0x000E, "BIOS.ROM"},
        {"no name", " /C /R", 0x0607, ""},
        {"no name, L", " /L", 0x000E, ""},
        {"no name, I", " /I", 0x0806, ""},
        {"no name, L after another option", " /C /L", 0x020E, ""},
        {"letter glued to the option, last", " BIOS.ROM /CX", 0x0206, "BIOS.ROM"},
        {"letter glued, then an option", " BIOS.ROM /CX/R", 0x0606, "BIOS.ROM"},
        {"two letters glued", " BIOS.ROM /CXY", 0x0207, "BIOS.ROM"},
        {"slash alone at the end", " BIOS.ROM /", 0x0007, "BIOS.ROM"},
    };
    for (const GrammarCase& c : cases) {
        kovrom::RunState state = parse(c.tail);
        // The tail is printed in quotes because several cases differ only in their blanks.
        EXPECT_EQ(state.option_flags, c.flags) << c.what << ": \"" << c.tail << "\"";
        // The name is checked for refused tails as well, since it is read before the options and
        // survives a later refusal.
        EXPECT_EQ(std::string(state.rom_file.file_name), c.name) << c.what;
    }
}

// B and N are the two default bits: /-B takes 0x0002 out of 0x0006 and leaves 0x0004, and /-N
// leaves 0x0002. All letters with /M00 give 0x1FFE, which is bits 1 to 12, /A adding none. /-S is
// refused although /S is accepted, and the refusal ends the scan, so "/-s /C" stays at 0x0007. /-M
// is accepted and takes no digits.
TEST(OptionsGrammar, LettersFoldingAndMinusForms) {
    const GrammarCase cases[] = {
        {"every option letter", " X /B /N /L /? /S /K /O /G /C /A /R /I /M00", 0x1FFE, "X"},
        {"lower case", " X /c /r /k /o", 0x06C6, "X"},
        {"A sets nothing", " X /A", 0x0006, "X"},
        {"A sets no bit that was cleared", " X /-B /-N /A", 0x0000, "X"},
        {"help among others", " X /C /?", 0x0216, "X"},
        {"unknown letter stops the parse", " X /C /Z /R", 0x0207, "X"},
        {"minus B", " X /-B", 0x0004, "X"},
        {"minus N, lower case", " X /-n", 0x0002, "X"},
        {"minus of a clear bit", " X /-C", 0x0006, "X"},
        {"minus clears what an earlier option set", " X /C /-C", 0x0006, "X"},
        {"minus S", " X /-S", 0x0007, "X"},
        {"minus s", " X /-s /C", 0x0007, "X"},
        {"minus M reads no digits", " X /-M /C", 0x0206, "X"},
        {"minus of an unknown letter", " X /-Z", 0x0007, "X"},
    };
    for (const GrammarCase& c : cases) {
        kovrom::RunState state = parse(c.tail);
        EXPECT_EQ(state.option_flags, c.flags) << c.what << ": \"" << c.tail << "\"";
        EXPECT_EQ(std::string(state.rom_file.file_name), c.name) << c.what;
    }
}

// With OEM number 00h, " BIOS.ROM /C" is read from the blank on, which yields an empty name and a
// refusal, 0x0007. With FFh the first character is dropped whatever it is, so "BIOS.ROM /C" comes
// out as IOS.ROM without an error.
TEST(OptionsGrammar, OemNumberDecidesWhereTheScanStarts) {
    // DOS kernels with OEM number FFh keep the blank after the program name.
    const struct {
        const char* what;
        uint8_t oem;
        std::string tail;
        uint16_t flags;
        std::string name;
    } cases[] = {
        {"FFh skips the blank", 0xFF, " BIOS.ROM /C", 0x0206, "BIOS.ROM"},
        {"other OEM reads the blank as an empty name", 0x00, " BIOS.ROM /C", 0x0007, ""},
        {"other OEM, tail without the blank", 0x00, "BIOS.ROM /C", 0x0206, "BIOS.ROM"},
        {"other OEM, options only", 0x01, " /L", 0x000E, ""},
        {"FFh, tail without the blank loses the first letter", 0xFF, "BIOS.ROM /C", 0x0206,
         "IOS.ROM"},
    };
    for (const auto& c : cases) {
        kovrom::RunState state = parse(c.tail, c.oem);
        EXPECT_EQ(state.option_flags, c.flags) << c.what;
        EXPECT_EQ(std::string(state.rom_file.file_name), c.name) << c.what;
    }
}

// Builds the 32-byte store expected for an accepted code. The length byte counts the three tag
// characters, itself and the code, and blanks fill the rest: six code bytes give length 10 and 22
// blanks. The code may hold at most 28 bytes, because beyond that the unsigned subtraction wraps
// round to a huge count.
std::string mac_record(const std::vector<uint8_t>& code) {
    std::string record = "$MA";
    record += static_cast<char>(code.size() + 4);
    for (uint8_t b : code) record += static_cast<char>(b);
    return record + std::string(28 - code.size(), ' ');
}

// Digits are stored in pairs and the length byte follows the pairs stored. "/M12345" stores 12h
// and 34h, sets length 6 and is refused for the lone 5. Bit 0x1000 is set even when no digit
// follows. 56 digits make 28 bytes and length 20h; 58 leave the same store but set bit 0.
TEST(OptionsGrammar, MacDigitsFillTheRecord) {
    const struct {
        const char* what;
        // A std::string carries its own length, which the tail with a NUL inside needs: built with
        // a count of 10, it keeps the "/C" behind the NUL.
        std::string tail;
        uint16_t flags;
        std::string record;  // the whole 32-byte store
    } cases[] = {
        {"twelve digits", " /M001122334455", 0x1006,
         mac_record({0x00, 0x11, 0x22, 0x33, 0x44, 0x55})},
        {"lower-case digits, then an option", " /Mab0c /C", 0x1206, mac_record({0xAB, 0x0C})},
        {"after a name", " X.ROM /M12", 0x1006, mac_record({0x12})},
        {"odd digits", " /M12345", 0x1007, "$MA\x06\x12\x34" + std::string(26, ' ')},
        {"no digits", " /M", 0x1007, "$MA\x04" + std::string(28, ' ')},
        {"no digits before a blank", " /M /C", 0x1007, "$MA\x04" + std::string(28, ' ')},
        {"odd digits ended by a blank", " /M123 /C", 0x1007, "$MA\x05\x12" + std::string(27, ' ')},
        {"a NUL ends the digits", std::string(" /M1234\0/C", 10), 0x1206, mac_record({0x12, 0x34})},
        {"28 bytes fill the store", " /M" + std::string(56, '7'), 0x1006,
         "$MA\x20" + std::string(28, '\x77')},
        {"29 bytes do not fit", " /M" + std::string(58, '7'), 0x1007,
         "$MA\x20" + std::string(28, '\x77')},
        {"untouched without M", " X /C", 0x0206, "$MA\x20" + std::string(28, ' ')},
        // Only hexadecimal digits make up a code: any other character that
        // does not end it is refused, and nothing after it is stored.
        {"a slash glued to the digits", " /M12/C", 0x1007, "$MA\x05\x12" + std::string(27, ' ')},
        {"letters past F", " /MZZZZZZZZZZZZ", 0x1007, "$MA\x04" + std::string(28, ' ')},
        {"a bad low digit", " /M120G", 0x1007, "$MA\x05\x12" + std::string(27, ' ')},
        {"a bad last digit of an odd code", " /M12G", 0x1007, "$MA\x05\x12" + std::string(27, ' ')},
        {"a lower-case letter past f", " /M1g", 0x1007, "$MA\x04" + std::string(28, ' ')},
    };
    for (const auto& c : cases) {
        kovrom::RunState state = parse(c.tail);
        EXPECT_EQ(state.option_flags, c.flags) << c.what;
        // The length is given explicitly because the store has no terminator and can hold zero
        // bytes, as the code 001122334455 does at its start.
        std::string store(reinterpret_cast<const char*>(state.saved_mac_tag.bytes), 32);
        EXPECT_EQ(store, c.record) << c.what << "\n" << kovrom_test::escaped(store);
    }
}

// A name of 62 characters is the longest accepted; with 63, the first 62 are kept and bit 0 is
// set.
TEST(OptionsGrammar, LongNamesAreRefusedWithoutPassingTheField) {
    const std::string name62(62, 'N');
    kovrom::RunState fits = parse(" " + name62 + " /C");
    EXPECT_EQ(fits.option_flags, 0x0206);
    EXPECT_EQ(std::string(fits.rom_file.file_name), name62);

    kovrom::RunState too_long = parse(" " + name62 + "X /C");
    // Only the error bit is tested, so it stays open whether the scan goes on to /C after a
    // refused name.
    EXPECT_EQ(too_long.option_flags & error_bit, error_bit);
    EXPECT_EQ(std::string(too_long.rom_file.file_name), name62);
    // The comparison above stops at the NUL in index 62; this looks at the byte behind it, which
    // must be zero too.
    EXPECT_EQ(too_long.rom_file.file_name[63], '\0');
}

}  // namespace
