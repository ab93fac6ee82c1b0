// The direct path. Only its first step, the chipset set-up, is built so far:
// a run that gets past it ends with the message that was pending when the
// path began.
#include "kovrom/flash/direct_update.h"

#include "kovrom/chipset/match_chipset.h"
#include "kovrom/driver/exit.h"
#include "kovrom/driver/run_state.h"

namespace kovrom {

void direct_update() {
    const PendingMessage on_entry = run.pending_message;
    if (!set_up_chipset()) end_with_message();
    run.pending_message = on_entry;
    end_with_message();
}

}  // namespace kovrom
