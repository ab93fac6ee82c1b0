// The direct path: chipset set-up, the S option, flat addressing, the probe,
// the I option's end, the size check and the part's name, then the erase and
// program passes.
#include "kovrom/paths/direct_update.h"

#include "kovrom/chipset/match_chipset.h"
#include "kovrom/flash/flash_part_lines.h"
#include "kovrom/flash/probe.h"
#include "kovrom/paths/direct_passes.h"
#include "kovrom/paths/flat_entry.h"
#include "kovrom/paths/save_flash_direct.h"
#include "kovrom/run/console.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

void direct_update() {
    if (!set_up_chipset()) end_with_message();
    if (option_set(option_save)) {
        save_flash_direct();
        end_with_message();
    }
    if (!enter_flat_or_set_message()) end_with_message();
    const FlashFamily* const family =
        probe_flash_part(probe_trace_for(run.option_flags), &run.family, &run.rom_size_code);
    const bool found = family != nullptr;
    // The trace lines of the probe are the whole output.
    if (option_set(option_identify)) end_immediately();
    if (found) {
        run.pending_message = Message::file_size_not_match;
        if (!check_rom_size()) end_with_message();
    }
    print_flash_part_vendor(run.family.identified_id);
    run.pending_message = Message::flash_part_not_supported;
    if (!found) end_with_message();
    if (!run_direct_passes(*family)) end_with_message();
}

}  // namespace kovrom
