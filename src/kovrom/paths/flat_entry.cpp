/*
 * Turns the result of the flat-mode switch into go or stop.
 */
#include "kovrom/paths/flat_entry.h"

#include "kovrom/platform/flat_memory.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

bool enter_flat_or_set_message() {
    switch (switch_to_flat_mode()) {
        case flat_mode_entered:
            // Leaves the pending message alone; save_flash_direct sets its own beforehand.
            return true;
        case flat_mode_refused_v86:
            run.pending_message = Message::due_to_emm386;
            return false;
        // Any unlisted result also stops the path.
        default:
            run.pending_message = Message::chipset_initialize_failed;
            return false;
    }
}

}  // namespace kovrom
