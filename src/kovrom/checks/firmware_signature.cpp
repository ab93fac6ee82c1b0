/*
 * Steps through segment F000 four bytes at a time and stops at the first match, so the lowest
 * aligned copy of a signature wins.
 */
#include "kovrom/checks/firmware_signature.h"

#include "kovrom/machine.h"

namespace kovrom {
namespace {

constexpr uint16_t firmware_segment = 0xF000;
constexpr uint16_t last_position = 0xFFFC;  // a match here has nothing after it

}  // namespace

bool find_firmware_signature(const char* signature, uint16_t* after, uint16_t* word) {
    // The last offset tested is 0xFFF8, so the word behind a match still lies inside the segment
    // and the 16-bit offset cannot wrap to 0.
    for (uint16_t offset = 0; offset < last_position; offset = static_cast<uint16_t>(offset + 4)) {
        uint8_t bytes[4];
        machine::far_read_block(firmware_segment, offset, bytes, 4);
        bool same = true;
        for (uint8_t i = 0; i < 4; ++i)
            same = same && bytes[i] == static_cast<uint8_t>(signature[i]);
        if (!same) continue;
        *after = static_cast<uint16_t>(offset + 4);
        *word = static_cast<uint16_t>(machine::far_read8(firmware_segment, *after) |
                                      machine::far_read8(firmware_segment, *after + 1) << 8);
        return true;
    }
    // Without a match *after and *word keep what the caller had in them.
    return false;
}

}  // namespace kovrom
