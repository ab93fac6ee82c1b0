// What the chipset set-up keeps for the run.
#pragma once

#include <stdint.h>

#include "kovrom/platform/pci_config.h"

namespace kovrom {

struct ChipsetState {
    // The south bridge function the bus scan found, with register 08h in the
    // low byte, or chipset_none_found; 0 before the scan.
    PciConfigAddress chipset_address = 0;
    // The enable routine read its ROM write enable back and found it off.
    bool rom_write_refused = false;
};

}  // namespace kovrom
