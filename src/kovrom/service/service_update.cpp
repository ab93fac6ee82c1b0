// The service path is not built yet: the run leaves the "no service"
// message pending, as the path's first step does, and goes on to the direct
// path, which ends the run.
#include "kovrom/service/service_update.h"

#include "kovrom/driver/run_state.h"
#include "kovrom/driver/update_tail.h"

namespace kovrom {

void run_service_update() {
    run.pending_message = Message::no_rup_service;
    take_direct_path();
}

}  // namespace kovrom
