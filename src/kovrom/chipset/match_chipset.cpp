#include "kovrom/chipset/match_chipset.h"

#include "kovrom/chipset/bus_scan.h"
#include "kovrom/chipset/chipset_catalogue.h"
#include "kovrom/platform/pci_config.h"
#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

// The function's register 00h: vendor ID at offset 0, device ID at 2.
PciConfigAddress function_ids(PciLocation bridge) {
    return pci_config_address(bridge, 0x00);
}

}  // namespace

bool match_chipset(PciLocation bridge, uint16_t vendor_id) {
    print_message(Message::chipset_vendor_label);
    const ChipsetEntry* row = chipset_catalogue;
    for (; row->vendor_id != chipset_closing_vendor; ++row) {
        if (row->vendor_id != vendor_id) continue;
        if (pci_read_word(function_ids(bridge), 2) != row->device_id) continue;
        if (!row->enable_routine(bridge)) run.chipset.rom_write_refused = true;
        print_text(row->display_name);
        return true;
    }
    print_text(row->display_name);  // the closing row: "Unknow Chipset"
    return false;
}

bool set_up_chipset() {
    run.pending_message = Message::chipset_initialize_failed;
    const PciConfigAddress found = find_south_bridge(isa_bridge_class);
    if (found == chipset_none_found) return false;
    const PciLocation bridge = pci_location_of(found);
    run.pending_message = Message::chipset_not_supported;
    if (!match_chipset(bridge, pci_read_word(function_ids(bridge), 0))) return false;
    // A bridge that would not open its ROM for writing: the part is not to
    // blame for what follows, so the run ends here.
    if (!run.chipset.rom_write_refused) return true;
    run.pending_message = Message::chipset_initialize_failed;
    return false;
}

}  // namespace kovrom
