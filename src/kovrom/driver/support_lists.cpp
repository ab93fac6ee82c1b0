// The support lists are printed from the flash part and chipset catalogues,
// which are not built yet: until then the L run prints nothing.
#include "kovrom/driver/support_lists.h"

namespace kovrom {

void print_support_lists() {}

}  // namespace kovrom
