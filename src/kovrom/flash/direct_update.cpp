// The direct path is not built yet: a run that reaches it ends with the
// message pending at that point.
#include "kovrom/flash/direct_update.h"

#include "kovrom/driver/exit.h"

namespace kovrom {

void direct_update() {
    end_with_message();
}

}  // namespace kovrom
