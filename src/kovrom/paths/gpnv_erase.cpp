// The GPNV area is half the NVRAM, counted off in 8 KiB erase calls; every
// call names the same top_distance, the bottom of the NVRAM area, and erases
// the 8 KiB above it.
#include "kovrom/paths/gpnv_erase.h"

#include "kovrom/machine.h"
#include "kovrom/paths/flash_areas.h"
#include "kovrom/platform/firmware_bytes.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"
#include "kovrom/service/service_link.h"

namespace kovrom {
namespace {

constexpr uint32_t gpnv_erase_length = 0x2000;

// The sizes must place the erase inside the flash, as the update's sizes
// must: whole 4 KiB units, the boot block and the NVRAM inside the flash
// the firmware's size code names. An NVRAM smaller than one erase would
// lose the boot block's lowest bytes.
bool gpnv_sizes_fit(uint32_t boot_block_size, uint32_t nvram_size) {
    uint32_t flash_size = 0;
    const uint8_t code = machine::far_read8(firmware_segment, firmware_rom_size_code_offset);
    return flash_size_of_code(code, &flash_size) && nvram_size >= gpnv_erase_length &&
           area_sizes_fit(boot_block_size, nvram_size, flash_size);
}

}  // namespace

void erase_gpnv() {
    run.pending_message = Message::no_rup_service;
    FlashServiceLink link;
    uint16_t after = 0;
    if (!find_firmware_signature("$RUP", &after, &link.port)) return;

    ServiceResult info = service_call(link, service_get_info, window_esi(), 0, 0);
    if (info.status != 0) return;
    // The service answered: sizes that name no GPNV area in this flash are
    // sizes that cannot describe it.
    run.pending_message = Message::flash_rom_cannot_be_programmed;
    if (!gpnv_sizes_fit(info.ebx, info.ecx)) return;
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
