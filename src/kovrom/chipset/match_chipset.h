// Names the found south bridge from the catalogue and opens its ROM window.
#pragma once

#include <stdint.h>

namespace kovrom {

// Prints "Chipset Vendor : ", then, for the first catalogue row whose vendor
// and device ID match the found function, runs its enable routine and prints
// its name. With no matching row it prints "Unknow Chipset", changes no
// register and returns false.
bool match_chipset(uint16_t vendor_id);

// The direct path's chipset set-up: the ISA bridge scan, then match_chipset,
// each failure with its message pending; a bridge whose ROM write enable
// read back off ends it with "Chipset Initialize failed.....".
bool set_up_chipset();

}  // namespace kovrom
