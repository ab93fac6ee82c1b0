// What the service path keeps for the run.
#pragma once

#include <stdint.h>

namespace kovrom {

// The service's I/O port and the offset in segment F000 of its parameter
// area; param_area 0 means register mode.
struct FlashServiceLink {
    uint16_t port = 0;
    uint16_t param_area = 0;
};

inline constexpr uint8_t service_attempts = 6;

struct ServiceState {
    FlashServiceLink link;
    uint32_t boot_block_size = 0;  // as service_get_info left them
    uint32_t nvram_size = 0;
    bool info_ok = false;    // service_get_info reported success: the sizes are the service's
    uint16_t rom_block = 0;  // segment of the 64 KiB block; 0 = none allocated
    bool carry_mac = false;  // the board's MAC record goes into the image
    uint8_t attempts_left = service_attempts;
};

}  // namespace kovrom
