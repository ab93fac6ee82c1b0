// Names the found south bridge from the catalogue and opens its ROM window.
#pragma once

#include <stdint.h>

#include "kovrom/platform/pci_config.h"

namespace kovrom {

// Prints "Chipset Vendor : ", then, for the first catalogue row whose vendor
// ID is `vendor_id` and whose device ID the function at `bridge` reads back,
// runs its enable routine on `bridge` and prints its name; a routine that
// found its write enable off sets run.chipset.rom_write_refused. With no
// matching row it prints "Unknow Chipset", changes no register and returns
// false.
bool match_chipset(PciLocation bridge, uint16_t vendor_id);

// The direct path's chipset set-up: the ISA bridge scan, then match_chipset,
// each failure with its message pending; a bridge whose ROM write enable
// read back off ends it with "Chipset Initialize failed.....".
bool set_up_chipset();

}  // namespace kovrom
