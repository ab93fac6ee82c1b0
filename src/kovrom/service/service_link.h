// The firmware's flash service: finding its table in segment F000 and the
// link (port and parameter area) every later call goes through.
#pragma once

#include <stdint.h>

#include "kovrom/run/service_state.h"

namespace kovrom {

inline constexpr uint16_t service_table_segment = 0xF000;

// Looks for the four bytes of `signature` at the offsets of segment F000
// that are multiples of 4. A match only at F000:FFFC counts as absent. On a
// match gives the offset just after the four bytes and the word stored there.
bool find_firmware_signature(const char* signature, uint16_t* after, uint16_t* word);

// Finds "$RUP" and chooses the calling mode: the parameter area after
// "$HTS" when the firmware also carries "$C7S" (or when `firmware_class` is
// 0x38, which needs "$HTS" alone). Sends the area's open command in that
// mode. False when the firmware offers no service.
bool discover_flash_service(uint8_t firmware_class, FlashServiceLink* link);

}  // namespace kovrom
