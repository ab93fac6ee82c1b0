// The L option: the names of every supported flash part and chipset.
#pragma once

namespace kovrom {

// Prints both lists; the driver ends the run without a message afterwards.
void print_support_lists();

}  // namespace kovrom
