// The update through the firmware's flash service, with up to six attempts.
#pragma once

namespace kovrom {

// Runs the save, the M option or the update through the service that
// run.service.link names (the driver has found it). Ends the run.
[[noreturn]] void run_service_update();

}  // namespace kovrom
