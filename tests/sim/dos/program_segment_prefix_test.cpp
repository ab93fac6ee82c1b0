// The program segment prefix and the command tail as DOS lays them out.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/dos/program_segment_prefix.h"

namespace {

using sim::CommandTail;
using sim::ProgramSegmentPrefix;

// The tail area 80h..: length byte, characters, CR.
std::string tail_area(const ProgramSegmentPrefix& psp) {
    std::string area;
    for (unsigned i = 0; i < 2u + psp.byte(0x80); ++i)
        area += static_cast<char>(psp.byte(static_cast<uint8_t>(0x80 + i)));
    return area;
}

struct TailCase {
    const char* what;
    CommandTail tail;
    std::string expected;  // length byte, characters, CR
};

TEST(DosCommandTail, LaidOutWithLengthByteAndCarriageReturn) {
    const TailCase cases[] = {
        {"no words", CommandTail::from_words({}), std::string("\x00\x0D", 2)},
        {"one word", CommandTail::from_words({"BIOS.ROM"}), "\x09 BIOS.ROM\x0D"},
        {"words joined by one blank", CommandTail::from_words({"bios.rom", "/c", "/-B"}),
         "\x10 bios.rom /c /-B\x0D"},
        {"raw without the leading blank", CommandTail::raw("X /L"), "\x04X /L\x0D"},
        {"raw with double and trailing blanks", CommandTail::raw(" A  /C "), "\x07 A  /C \x0D"},
        {"raw empty", CommandTail::raw(""), std::string("\x00\x0D", 2)},
    };
    for (const TailCase& c : cases) {
        ProgramSegmentPrefix psp(c.tail, 0xA000);
        EXPECT_EQ(tail_area(psp), c.expected) << c.what;
    }
}

TEST(DosCommandTail, RefusesWhatDosRefuses) {
    EXPECT_NO_THROW(CommandTail::raw(std::string(126, 'A')));
    EXPECT_THROW(CommandTail::raw(std::string(127, 'A')), std::invalid_argument);
    // 125 characters of word plus the leading blank fill the tail exactly.
    EXPECT_NO_THROW(CommandTail::from_words({std::string(125, 'A')}));
    EXPECT_THROW(CommandTail::from_words({std::string(125, 'A'), "B"}), std::invalid_argument);
    EXPECT_THROW(CommandTail::raw("A\rB"), std::invalid_argument);
    for (const char* word : {"A>B", "<IN", "X|Y"})
        EXPECT_THROW(CommandTail::from_words({word}), std::invalid_argument) << word;
}

TEST(DosProgramSegmentPrefix, HeaderAndFullTailArea) {
    ProgramSegmentPrefix psp(CommandTail::raw(std::string(126, 'Z')), 0x9FC0);
    EXPECT_EQ(psp.byte(0x00), 0xCD);  // INT 20h
    EXPECT_EQ(psp.byte(0x01), 0x20);
    EXPECT_EQ(psp.byte(0x02), 0xC0);  // top of memory, low byte first
    EXPECT_EQ(psp.byte(0x03), 0x9F);
    EXPECT_EQ(psp.byte(0x50), 0xCD);  // INT 21h, RETF
    EXPECT_EQ(psp.byte(0x51), 0x21);
    EXPECT_EQ(psp.byte(0x52), 0xCB);
    for (unsigned fcb : {0x5Cu, 0x6Cu}) {  // unopened default FCBs: drive 0, blank 8.3 name
        EXPECT_EQ(psp.byte(static_cast<uint8_t>(fcb)), 0) << fcb;
        for (unsigned i = 1; i <= 11; ++i)
            EXPECT_EQ(psp.byte(static_cast<uint8_t>(fcb + i)), ' ') << fcb << "+" << i;
        EXPECT_EQ(psp.byte(static_cast<uint8_t>(fcb + 12)), 0) << fcb;
    }
    EXPECT_EQ(psp.byte(0x80), 126);
    EXPECT_EQ(psp.byte(0x81), 'Z');
    EXPECT_EQ(psp.byte(0xFE), 'Z');
    EXPECT_EQ(psp.byte(0xFF), 0x0D);
}

}  // namespace
