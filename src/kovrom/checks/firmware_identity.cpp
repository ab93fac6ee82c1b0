// The identity check is not built yet. A check that is not there must not
// pass an image, so K refuses every image for now, with the message pending
// at that point.
#include "kovrom/checks/firmware_identity.h"

namespace kovrom {

bool check_firmware_identity() {
    return false;
}

}  // namespace kovrom
