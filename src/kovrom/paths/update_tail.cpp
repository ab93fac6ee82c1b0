#include "kovrom/paths/update_tail.h"

#include "kovrom/paths/direct_update.h"
#include "kovrom/paths/verify_flash.h"
#include "kovrom/platform/cmos_reset.h"
#include "kovrom/run/exit.h"
#include "kovrom/run/option_flags.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

void finish_direct_update() {
    if (!verify_flash()) end_with_message();
    if ((run.option_flags & option_clear_cmos) != 0) clear_cmos();
    // A reset does not come back, so "Flash Complete" is never shown then;
    // when it does, the controller ignored the pulse and the user must know.
    if ((run.option_flags & option_reboot) != 0) {
        reset_machine();
        run.pending_message = Message::flash_complete_reset_failed;
        end_with_message();
    }
    run.pending_message = Message::flash_complete;
    end_with_message();
}

void take_direct_path() {
    direct_update();
    finish_direct_update();
}

}  // namespace kovrom
