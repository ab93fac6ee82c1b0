/*
 * Borrows 64 KiB of DOS memory and fills it with the top of the flash. The steps share the segment
 * in run.service.rom_block: allocation sets it, the read writes through it, and release clears it.
 * Allocation must therefore succeed before the read.
 */
#include "kovrom/service/rom_block.h"

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint32_t unit_size = 0x1000;
constexpr uint32_t top_size = 0x10000;

}  // namespace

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
    // Distance 0x10000 lands at block offset 0, and the last, 0x1000, at 0xF000.
    for (uint32_t d = top_size; d >= unit_size; d -= unit_size) {
        ServiceResult result =
            service_call(run.service.link, service_read, window_esi(), d, unit_size);
        // A failed unit does not end the loop; it only makes the result false.
        all_read = all_read && result.status == 0;
        machine::far_write_block(run.service.rom_block, static_cast<uint16_t>(top_size - d),
                                 transfer_window(), unit_size);
    }
    return all_read;
}

}  // namespace kovrom
