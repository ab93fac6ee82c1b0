#include "kovrom/chipset/bus_scan.h"

#include "kovrom/run/run_state.h"

namespace kovrom {

PciConfigAddress find_south_bridge(uint16_t class_word) {
    PciConfigAddress found = chipset_none_found;
    // Every function of every device, whatever its header type says: an
    // absent function reads all ones and never matches a class word.
    for (PciConfigAddress address = 0x80000008u; address < chipset_none_found; address += 0x100) {
        if (pci_read_word(address, 2) == class_word) {
            found = address;
            break;
        }
    }
    run.chipset.chipset_address = found;
    return found;
}

}  // namespace kovrom
