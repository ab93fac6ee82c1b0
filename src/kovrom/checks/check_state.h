// What the image checks keep for the run: where the boot block checksum
// field was found and the value the refresh stored there.
#pragma once

#include <stdint.h>

namespace kovrom {

// Only firmware of this class carries the boot block checksum.
inline constexpr uint8_t checksum_firmware_class = 0x38;

struct ChecksumState {
    uint16_t checksum_offset = 0;  // block offset of the field; 0 until a refresh ran
    // Lowered by 0x2000 per verified chunk of the top 64 KiB: the field lies
    // in the chunk during which it is below 0x2000.
    uint16_t checksum_work_offset = 0;
    uint32_t checksum_value = 0;
};

// The verification's copy of the flash's MAC record into the file side: a
// record that runs past the end of an 8 KiB chunk goes on at the start of
// the next one.
struct MacVerifyState {
    uint8_t tail_remaining = 0;
};

}  // namespace kovrom
