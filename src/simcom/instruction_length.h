// The length of one 386 instruction in 16-bit code (operand and address
// size prefixes included), so that a block of code can be split into its
// instructions before it runs. The emulator's own count of a block's
// instructions checks the split: where they disagree, the block runs with a
// check before each instruction instead.
#pragma once

#include <cstddef>
#include <cstdint>

namespace simcom {

struct InstructionShape {
    unsigned length = 0;     // bytes, prefixes included
    unsigned opcode_at = 0;  // offset of the (first) opcode byte
};

// false when the bytes are no instruction this decoder knows.
bool instruction_shape(const uint8_t* code, size_t available, InstructionShape& shape);

}  // namespace simcom
