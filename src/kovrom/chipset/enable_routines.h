// The chipset enable routines: each opens one bridge family's ROM decode
// window and ROM write enable. Those that work in configuration space act on
// the bridge function at `bridge`, the one the bus scan found; the ST client
// routine reaches its registers through ports 22h/23h alone. Each returns
// false only when it read its write enable back and found it off.
#pragma once

#include "kovrom/platform/pci_config.h"

namespace kovrom {

bool enable_via_686(PciLocation bridge);
bool enable_via_8233(PciLocation bridge);
bool enable_piix4(PciLocation bridge);
bool enable_ich(PciLocation bridge);
bool enable_sis(PciLocation bridge);
bool enable_nvidia_mcp(PciLocation bridge);
bool enable_st_client(PciLocation bridge);

}  // namespace kovrom
