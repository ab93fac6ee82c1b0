// One call of the firmware's flash service, in register or parameter-area
// mode, and the functions the utility calls.
#pragma once

#include <stdint.h>

#include "kovrom/service/service_link.h"

namespace kovrom {

enum ServiceFunction : uint8_t {
    service_get_info = 0,
    service_erase = 1,
    service_write = 2,
    service_read = 3,
    service_check_buffer = 4,
    service_close = 7,
};

struct ServiceResult {
    uint16_t status;  // 0 = success; only zero and nonzero are told apart
    uint32_t ebx;     // service_get_info: boot block size
    uint32_t ecx;     // service_get_info: NVRAM size
};

// ESI, EDI and ECX as the function takes them (a window offset, a
// top_distance or a pattern, a length).
ServiceResult service_call(const FlashServiceLink& link, uint8_t function, uint32_t esi,
                           uint32_t edi, uint32_t ecx);

// The closing call, made only in parameter-area mode.
void close_flash_service(const FlashServiceLink& link);

// The transfer window's offset in the data segment (what ESI carries).
uint32_t window_esi();
// The transfer window itself.
uint8_t* transfer_window();

}  // namespace kovrom
