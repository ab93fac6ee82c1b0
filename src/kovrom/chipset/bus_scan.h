// Finds the south bridge on PCI bus 0 by its class code.
#pragma once

#include <stdint.h>

#include "kovrom/platform/pci_config.h"

namespace kovrom {

// Base class 06h (bridge) in the high byte, sub-class 01h (ISA) in the low.
inline constexpr uint16_t isa_bridge_class = 0x0601;
// Bus 0, device 31, function 7, register 08h: the scan's end bound, which
// also marks "none found".
inline constexpr PciConfigAddress chipset_none_found = 0x8000FF08u;

// Stores the address of the first function on bus 0 whose class word equals
// `class_word` (register 08h in its low byte) in run.chipset.chipset_address
// and returns it, or chipset_none_found.
PciConfigAddress find_south_bridge(uint16_t class_word);

}  // namespace kovrom
