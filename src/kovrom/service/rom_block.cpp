#include "kovrom/service/rom_block.h"

#include "kovrom/machine.h"
#include "kovrom/run/flash_sizes.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {

bool allocate_rom_block() {
    // DOS may have given the program all free memory, so shrinking comes first.
    if (!machine::dos_resize_block(machine::psp_segment(), rom_block_paragraphs).ok) return false;
    machine::DosResult block = machine::dos_allocate(rom_block_paragraphs);
    if (!block.ok) return false;
    run.service.rom_block = block.value;
    return true;
}

void release_rom_block() {
    if (run.service.rom_block == 0) return;
    machine::dos_free(run.service.rom_block);
    run.service.rom_block = 0;
}

bool read_flash_top() {
    bool all_read = true;
    for (uint32_t d = top_block_size; d >= flash_unit_size; d -= flash_unit_size) {
        ServiceResult result =
            service_call(run.service.link, service_read, window_esi(), d, flash_unit_size);
        all_read = all_read && result.status == 0;
        machine::far_write_block(run.service.rom_block, static_cast<uint16_t>(top_block_size - d),
                                 transfer_window(), flash_unit_size);
    }
    return all_read;
}

}  // namespace kovrom
