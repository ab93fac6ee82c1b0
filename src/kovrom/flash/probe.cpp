/*
 * Runs the families' identification in table order and takes the first row that leaves an ID in
 * run.family.
 */
#include "kovrom/flash/probe.h"

#include "kovrom/flash/family_routines.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

const FlashFamily* probe_flash_part() {
    // Set first, so a failed probe keeps no earlier code.
    run.rom_size_code = rom_size_code_none;
    for (const FlashFamily& family : flash_families) {
        identify_family(family);
        if (run.family.identified_id == no_identified_part) continue;
        run.rom_size_code = family.layout.rom_size_code;
        return &family;
    }
    return nullptr;
}

}  // namespace kovrom
