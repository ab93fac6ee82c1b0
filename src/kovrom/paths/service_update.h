// The update through the firmware's flash service, with up to six attempts.
#pragma once

namespace kovrom {

// Looks for the service and runs the update through it, or continues on
// the direct path when the firmware offers none. Ends the run.
[[noreturn]] void run_service_update();

}  // namespace kovrom
