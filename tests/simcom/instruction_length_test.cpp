// The decoder that splits a block of 16-bit code into its instructions: the
// forms whose length depends on prefixes, the ModRM byte or the opcode row.
#include <gtest/gtest.h>

#include <vector>

#include "simcom/instruction_length.h"

namespace {

struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    unsigned length;  // 0: not decoded
};

// Prefix 66 widens an immediate from two bytes to four, and 67 switches to 32-bit addressing:
// ModRM 0x06 means a 16-bit displacement without it and plain [esi] with it. For F6 and F7 the
// middle ModRM bits decide: 0x07 is a test with an immediate, 0x17 a not without one. SIB 0x9D has
// no base register but a 32-bit displacement, hence 1 + 1 + 1 + 1 + 4 = 8.
const Case cases[] = {
    {"nop", {0x90}, 1},
    {"mov ax, imm16", {0xB8, 0x34, 0x12}, 3},
    {"mov eax, imm32 (66)", {0x66, 0xB8, 1, 2, 3, 4}, 6},
    {"mov al, [bx+si+disp8]", {0x8A, 0x40, 0x05}, 3},
    {"mov al, [disp16]", {0x8A, 0x06, 0x34, 0x12}, 4},
    {"mov al, [esi] (67)", {0x67, 0x8A, 0x06}, 3},
    {"mov al, [disp32] (67)", {0x67, 0x8A, 0x05, 1, 2, 3, 4}, 7},
    {"mov al, [eax+ebx*4] (67, SIB)", {0x67, 0x8A, 0x04, 0x98}, 4},
    {"mov al, [ebx*4+disp32] (67, SIB, no base)", {0x67, 0x8A, 0x04, 0x9D, 1, 2, 3, 4}, 8},
    {"mov al, es:[esi+disp8] (26 67)", {0x26, 0x67, 0x8A, 0x46, 0x10}, 5},
    {"mov al, moffs16", {0xA0, 0x34, 0x12}, 3},
    {"mov al, moffs32 (67)", {0x67, 0xA0, 1, 2, 3, 4}, 6},
    {"test byte [bx], imm8", {0xF6, 0x07, 0x55}, 3},
    {"not word [bx]", {0xF7, 0x17}, 2},
    {"test eax, imm32 (66 F7 /0)", {0x66, 0xF7, 0xC0, 1, 2, 3, 4}, 7},
    {"enter", {0xC8, 0x10, 0x00, 0x01}, 4},
    {"far jump ptr16:16", {0xEA, 0xF0, 0xFF, 0x00, 0xF0}, 5},
    {"far call ptr16:32 (66)", {0x66, 0x9A, 1, 2, 3, 4, 5, 6}, 8},
    {"jnz rel16", {0x0F, 0x85, 0x10, 0x00}, 4},
    {"movzx eax, byte [bx] (66)", {0x66, 0x0F, 0xB6, 0x07}, 4},
    {"shld ax, bx, imm8", {0x0F, 0xA4, 0xD8, 0x04}, 4},
    {"lgdt [disp16]", {0x0F, 0x01, 0x16, 0x68, 0x01}, 5},
    {"mov cr0, eax", {0x0F, 0x22, 0xC0}, 3},
    {"rep movsb", {0xF3, 0xA4}, 2},
    {"out dx, ax", {0xEF}, 1},
    {"in al, imm8", {0xE4, 0x61}, 2},
    {"int 21h", {0xCD, 0x21}, 2},
    {"bswap (486)", {0x0F, 0xC8}, 0},
    {"cut short", {0xB8, 0x34}, 0},
};

TEST(InstructionLength, SplitsEachFormAsTheProcessorDecodesIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        simcom::InstructionShape shape;
        // The size bounds the decoder: B8 needs three bytes, so with only two given it must report
        // failure and not a length.
        const bool decoded = simcom::instruction_shape(c.bytes.data(), c.bytes.size(), shape);
        EXPECT_EQ(decoded, c.length != 0);
        // The length is compared only after a successful decode; for a refused form the return
        // value is the whole result.
        if (decoded) {
            EXPECT_EQ(shape.length, c.length);
        }
    }
}

}  // namespace
