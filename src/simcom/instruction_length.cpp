#include "simcom/instruction_length.h"

#include <array>

namespace simcom {

namespace {

// What follows a one-byte opcode: a ModRM byte, and an immediate of 8 bits,
// of the operand size (16 or 32), of 16 bits, or of a form of its own.
enum Imm : uint8_t { none, imm8, immv, imm16, imm16_8, far_ptr, moffs, group3, unknown };

struct OneByte {
    bool modrm;
    Imm imm;
};

constexpr std::array<OneByte, 256> one_byte_map = [] {
    std::array<OneByte, 256> t{};
    for (auto& e : t) e = {false, none};
    // The ALU rows: op r/m,r; op r,r/m (both widths); op AL,imm8; op eAX,immv.
    for (unsigned row = 0; row < 0x40; row += 8) {
        for (unsigned k = 0; k < 4; ++k) t[row + k] = {true, none};
        t[row + 4] = {false, imm8};
        t[row + 5] = {false, immv};
    }
    // 26, 2E, 36, 3E are prefixes; 27, 2F, 37, 3F, 06, 07, 0E, 16, 17, 1E, 1F take nothing.
    t[0x0F] = {false, unknown};  // the two-byte map, handled apart
    t[0x62] = {true, none};      // BOUND
    t[0x63] = {true, none};      // ARPL
    t[0x68] = {false, immv};
    t[0x69] = {true, immv};
    t[0x6A] = {false, imm8};
    t[0x6B] = {true, imm8};
    for (unsigned b = 0x70; b <= 0x7F; ++b) t[b] = {false, imm8};
    t[0x80] = {true, imm8};
    t[0x81] = {true, immv};
    t[0x82] = {true, imm8};
    t[0x83] = {true, imm8};
    for (unsigned b = 0x84; b <= 0x8F; ++b) t[b] = {true, none};
    t[0x9A] = {false, far_ptr};
    for (unsigned b = 0xA0; b <= 0xA3; ++b) t[b] = {false, moffs};
    t[0xA8] = {false, imm8};
    t[0xA9] = {false, immv};
    for (unsigned b = 0xB0; b <= 0xB7; ++b) t[b] = {false, imm8};
    for (unsigned b = 0xB8; b <= 0xBF; ++b) t[b] = {false, immv};
    t[0xC0] = {true, imm8};
    t[0xC1] = {true, imm8};
    t[0xC2] = {false, imm16};
    t[0xC4] = {true, none};
    t[0xC5] = {true, none};
    t[0xC6] = {true, imm8};
    t[0xC7] = {true, immv};
    t[0xC8] = {false, imm16_8};
    t[0xCA] = {false, imm16};
    t[0xCD] = {false, imm8};
    for (unsigned b = 0xD0; b <= 0xD3; ++b) t[b] = {true, none};
    t[0xD4] = {false, imm8};
    t[0xD5] = {false, imm8};
    for (unsigned b = 0xD8; b <= 0xDF; ++b) t[b] = {true, none};
    for (unsigned b = 0xE0; b <= 0xE7; ++b) t[b] = {false, imm8};
    t[0xE8] = {false, immv};
    t[0xE9] = {false, immv};
    t[0xEA] = {false, far_ptr};
    t[0xEB] = {false, imm8};
    t[0xF6] = {true, group3};
    t[0xF7] = {true, group3};
    t[0xFE] = {true, none};
    t[0xFF] = {true, none};
    return t;
}();

// The 386's two-byte opcodes; anything else is left to the emulator's own
// count and a check before each instruction.
constexpr std::array<OneByte, 256> two_byte_map = [] {
    std::array<OneByte, 256> t{};
    for (auto& e : t) e = {false, unknown};
    for (unsigned b = 0x00; b <= 0x03; ++b) t[b] = {true, none};
    t[0x06] = {false, none};  // CLTS
    for (unsigned b = 0x20; b <= 0x23; ++b) t[b] = {true, none};
    t[0x24] = {true, none};
    t[0x26] = {true, none};
    for (unsigned b = 0x80; b <= 0x8F; ++b) t[b] = {false, immv};
    for (unsigned b = 0x90; b <= 0x9F; ++b) t[b] = {true, none};
    t[0xA0] = t[0xA1] = t[0xA8] = t[0xA9] = {false, none};
    t[0xA2] = {false, none};  // CPUID: no 386 instruction, but its length is known
    t[0xA3] = t[0xAB] = t[0xAF] = t[0xB3] = t[0xBB] = {true, none};
    t[0xA4] = t[0xAC] = t[0xBA] = {true, imm8};
    t[0xA5] = t[0xAD] = {true, none};
    for (unsigned b = 0xB2; b <= 0xB7; ++b) t[b] = {true, none};
    for (unsigned b = 0xBC; b <= 0xBF; ++b) t[b] = {true, none};
    return t;
}();

constexpr bool is_prefix(uint8_t b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 ||
           b == 0x66 || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

// Bytes of a ModRM operand after the ModRM byte itself (SIB and displacement).
unsigned modrm_tail(uint8_t modrm, const uint8_t* after, size_t available, bool address32,
                    bool& ok) {
    const unsigned mod = modrm >> 6;
    const unsigned rm = modrm & 7;
    if (mod == 3) return 0;
    if (!address32) {
        if (mod == 1) return 1;
        if (mod == 2 || rm == 6) return 2;
        return 0;
    }
    unsigned extra = 0;
    if (rm == 4) {  // SIB
        if (available < 1) {
            ok = false;
            return 0;
        }
        extra = 1;
        if (mod == 0 && (after[0] & 7) == 5) return extra + 4;
    }
    if (mod == 1) return extra + 1;
    if (mod == 2 || (mod == 0 && rm == 5)) return extra + 4;
    return extra;
}

}  // namespace

bool instruction_shape(const uint8_t* code, size_t available, InstructionShape& shape) {
    unsigned i = 0;
    bool operand32 = false;
    bool address32 = false;
    while (i < available && is_prefix(code[i])) {
        if (code[i] == 0x66) operand32 = true;
        if (code[i] == 0x67) address32 = true;
        if (++i > 14) return false;
    }
    if (i >= available) return false;
    shape.opcode_at = i;
    OneByte form = one_byte_map[code[i]];
    uint8_t opcode = code[i++];
    if (opcode == 0x0F) {
        if (i >= available) return false;
        form = two_byte_map[code[i++]];
    }
    if (form.imm == unknown) return false;
    uint8_t modrm = 0;
    if (form.modrm) {
        if (i >= available) return false;
        modrm = code[i++];
        bool ok = true;
        i += modrm_tail(modrm, code + i, available - i, address32, ok);
        if (!ok) return false;
    }
    const unsigned v = operand32 ? 4 : 2;
    switch (form.imm) {
        case none:
            break;
        case imm8:
            i += 1;
            break;
        case immv:
            i += v;
            break;
        case imm16:
            i += 2;
            break;
        case imm16_8:
            i += 3;
            break;
        case far_ptr:
            i += 2 + v;
            break;
        case moffs:
            i += address32 ? 4 : 2;
            break;
        case group3:  // TEST r/m, imm is /0 (and /1); NOT, NEG, MUL, DIV take none
            if (((modrm >> 3) & 7) < 2) i += opcode == 0xF6 ? 1 : v;
            break;
        case unknown:
            return false;
    }
    if (i > available) return false;
    shape.length = i;
    return true;
}

}  // namespace simcom
