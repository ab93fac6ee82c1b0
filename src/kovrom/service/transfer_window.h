// Placing the transfer window where the firmware's flash service can reach
// it: the service is asked, candidate by candidate, whether it sees a test
// pattern that the utility wrote into the transfer buffer.
#pragma once

#include "kovrom/service/service_link.h"

namespace kovrom {

// Sets run.transfer.window_offset (at most 0x1FFC) and returns true when
// the service accepted one candidate for both patterns.
bool probe_transfer_window(const FlashServiceLink& link);

}  // namespace kovrom
