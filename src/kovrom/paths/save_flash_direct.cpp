#include "kovrom/paths/save_flash_direct.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/flash/probe.h"
#include "kovrom/machine.h"
#include "kovrom/paths/flat_entry.h"
#include "kovrom/run/console.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

constexpr uint16_t save_chunk = 0x2000;

}  // namespace

// The part is identified before the file is created: creating it truncates
// an existing file, which must survive a save that cannot be made.
void save_flash_direct() {
    run.pending_message = Message::flash_part_not_supported;
    if (!enter_flat_or_set_message()) return;
    probe_flash_part(probe_trace_for(run.option_flags), &run.family, &run.rom_size_code);
    print_flash_part_vendor(run.family.identified_id);
    uint32_t base;
    if (!flash_base_for_code(run.rom_size_code, &base)) return;
    if (!create_save_file()) return;

    // From the part's base up to the end of the 4 GiB space, where the
    // address wraps to 0.
    uint8_t* chunk = run.transfer.transfer_buffer;
    run.pending_message = Message::cannot_create_file;
    for (uint32_t address = base; address != 0; address += save_chunk) {
        machine::phys_read_block(address, chunk, save_chunk);
        if (!write_save_piece(chunk, save_chunk)) return;
    }
    run.pending_message = Message::rom_saving_successful;
}

}  // namespace kovrom
