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

// Where the program pass wrote the board's MAC record over the image's, so
// the verification puts the same bytes at the same place of the file side,
// whichever 8 KiB chunks the record lies in.
struct MacVerifyState {
    bool carried = false;
    uint16_t offset = 0;  // block offset of the image's record in the top 64 KiB
    uint8_t count = 0;    // bytes of saved_mac_tag written there
};

}  // namespace kovrom
