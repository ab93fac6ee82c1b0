// The GPNV area is half the NVRAM, counted off in 8 KiB erase calls; every
// call names the same top_distance, the bottom of the NVRAM area, and erases
// the 8 KiB above it.
#include "kovrom/paths/gpnv_erase.h"

#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"
#include "kovrom/service/service_link.h"

namespace kovrom {
namespace {

constexpr uint32_t gpnv_erase_length = 0x2000;

}  // namespace

void erase_gpnv() {
    run.pending_message = Message::no_rup_service;
    FlashServiceLink link;
    uint16_t after = 0;
    if (!find_firmware_signature("$RUP", &after, &link.port)) return;

    ServiceResult info = service_call(link, service_get_info, window_esi(), 0, 0);
    if (info.status != 0) return;
    // Each call erases 8 KiB up from the NVRAM's bottom: an NVRAM smaller
    // than that would lose the boot block's lowest bytes, and sizes whose
    // sum wraps name no place in the flash. The service then offers no GPNV
    // area this erase can clear.
    if (info.ecx < gpnv_erase_length || info.ebx + info.ecx < info.ebx) return;
    const uint32_t start = info.ebx + info.ecx;
    uint32_t count = info.ecx >> 1;

    run.pending_message = Message::erase_flash_part_fail;
    // A count that is no multiple of 8 KiB ends with the call that passes
    // 0, instead of wrapping round and erasing for ever.
    while (count != 0) {
        if (service_call(link, service_erase, window_esi(), start, gpnv_erase_length).status != 0)
            return;
        count = count > gpnv_erase_length ? count - gpnv_erase_length : 0;
    }
    run.pending_message = Message::gpnv_area_erased;
}

}  // namespace kovrom
