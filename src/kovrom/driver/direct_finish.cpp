#include "kovrom/driver/direct_finish.h"

#include "kovrom/paths/verify_flash.h"
#include "kovrom/platform/cmos_reset.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

void finish_direct_update() {
    if (!verify_flash()) end_with_message();
    if (option_set(option_clear_cmos)) clear_cmos();
    // A reset does not come back, so "Flash Complete" is never shown then;
    // when it does, the controller ignored the pulse and the user must know.
    if (option_set(option_reboot)) {
        reset_machine();
        run.pending_message = Message::flash_complete_reset_failed;
        end_with_message();
    }
    run.pending_message = Message::flash_complete;
    end_with_message();
}

}  // namespace kovrom
