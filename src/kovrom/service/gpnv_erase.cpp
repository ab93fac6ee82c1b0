// The GPNV erase is not built yet: it leaves the pending message as it is.
#include "kovrom/service/gpnv_erase.h"

namespace kovrom {

void erase_gpnv() {}

}  // namespace kovrom
