// The list of flash part names: what the L option prints and what names an
// identified part.
#pragma once

#include <stdint.h>

namespace kovrom {

struct FlashPartEntry {
    uint16_t id;    // low byte manufacturer code, high byte device code
    char name[19];  // padded with blanks to 17 characters, then "$"
};

// The ID of the closing row; it also names a part that nothing identified.
inline constexpr uint16_t flash_part_names_end = 0xFFFF;

// In list order, ended by the row with ID flash_part_names_end.
extern const FlashPartEntry flash_part_names[];

}  // namespace kovrom
