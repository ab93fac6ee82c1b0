// The M option: a new MAC code into the board's record, through the
// firmware's flash service, without an image file.
#pragma once

namespace kovrom {

// Leaves the outcome pending and returns to the service path's common end,
// which releases the RomBlock and makes the closing call.
void update_mac_code();

}  // namespace kovrom
