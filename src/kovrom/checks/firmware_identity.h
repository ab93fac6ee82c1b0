// The K option: does the image belong to this board, and is it not older
// than the running firmware?
#pragma once

namespace kovrom {

// True when the image is accepted; otherwise the reason is left pending.
bool check_firmware_identity();

}  // namespace kovrom
