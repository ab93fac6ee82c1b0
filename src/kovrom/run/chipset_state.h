// What the chipset set-up keeps for the run.
#pragma once

#include <stdint.h>

namespace kovrom {

struct ChipsetState {
    // The south bridge function the bus scan found, with register 08h in the
    // low byte, or chipset_none_found; 0 before the scan.
    uint32_t chipset_address = 0;  // a PCI configuration address
    // The enable routine read its ROM write enable back and found it off.
    bool rom_write_refused = false;
};

}  // namespace kovrom
