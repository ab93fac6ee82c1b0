// The supported south bridges, keyed by PCI vendor and device ID, each with
// the routine that opens its ROM window for writing.
#pragma once

#include <stdint.h>

#include "kovrom/platform/pci_config.h"

namespace kovrom {

// Opens the ROM window of the bridge function at the location it is given;
// false when the write enable read back off (see enable_routines.h).
using EnableRoutine = bool (*)(PciLocation bridge);

struct ChipsetEntry {
    uint16_t vendor_id;
    uint16_t device_id;
    EnableRoutine enable_routine;  // nullptr in the closing row
    // Padded with blanks to 23 characters, then the "$" that ends the text.
    char display_name[25];
};

inline constexpr uint16_t chipset_closing_vendor = 0xFFFF;
inline constexpr unsigned chipset_catalogue_rows = 16;

// Searched in order up to the closing row (vendor 0xFFFF, "Unknow Chipset").
extern const ChipsetEntry chipset_catalogue[chipset_catalogue_rows];

}  // namespace kovrom
