// Puts a board profile's PCI bus and chipset into a simulated PC: the host
// at 0CF8h-0CFFh with its functions, the south bridge model as the ROM gate,
// the Super I/O at 2Eh/2Fh and the registers at 22h/23h.
#pragma once

#include <cstdint>

#include "sim/board_pci.h"
#include "sim/core/bus_device.h"

namespace sim {

class Pc;
class PciHost;
class SuperIo;
class Port22Config;

struct ChipsetDevices {
    PciHost* host = nullptr;
    RomGate* rom_gate = nullptr;  // nullptr: no modelled bridge on this board
    SuperIo* super_io = nullptr;
    Port22Config* port22 = nullptr;
};

// The devices live as long as `pc`. Every change of the ROM write state is
// noted in the bus trace ("ROM writes enabled" / "ROM writes disabled").
ChipsetDevices install_chipset(Pc& pc, const ChipsetProfile& profile);

}  // namespace sim
