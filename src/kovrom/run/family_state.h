// What identification learns about the flash part, for the erase routines.
#pragma once

#include <stdint.h>

namespace kovrom {

inline constexpr uint16_t no_identified_part = 0xFFFF;

struct FamilyState {
    uint16_t identified_id = no_identified_part;  // device << 8 | manufacturer
    uint16_t sector_size = 0;                     // 0: one erase command per call
    uint8_t erase_command = 0x30;                 // 30h sector erase, 50h block erase
    // Bit k: the lock register of firmware-hub block k (64 KiB from the
    // part's base) would not clear, so every erase and program in that
    // block fails.
    uint8_t blocks_left_locked = 0;
};

}  // namespace kovrom
