#include "kovrom/chipset/match_chipset.h"

#include "kovrom/chipset/bus_scan.h"
#include "kovrom/chipset/chipset_catalogue.h"
#include "kovrom/platform/pci_config.h"
#include "kovrom/run/console.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

// The found function's register 00h: vendor ID at offset 0, device ID at 2.
PciConfigAddress found_function_ids() {
    return run.chipset.chipset_address & 0xFFFFFF00u;
}

}  // namespace

bool match_chipset(uint16_t vendor_id) {
    print_message(Message::chipset_vendor_label);
    const ChipsetEntry* row = chipset_catalogue;
    for (; row->vendor_id != chipset_closing_vendor; ++row) {
        if (row->vendor_id != vendor_id) continue;
        if (pci_read_word(found_function_ids(), 2) != row->device_id) continue;
        row->enable_routine();
        print_text(row->display_name);
        return true;
    }
    print_text(row->display_name);  // the closing row: "Unknow Chipset"
    return false;
}

bool set_up_chipset() {
    run.pending_message = Message::chipset_initialize_failed;
    if (find_south_bridge(isa_bridge_class) == chipset_none_found) return false;
    run.pending_message = Message::chipset_not_supported;
    if (!match_chipset(pci_read_word(found_function_ids(), 0))) return false;
    // A bridge that would not open its ROM for writing: the part is not to
    // blame for what follows, so the run ends here.
    if (!run.chipset.rom_write_refused) return true;
    run.pending_message = Message::chipset_initialize_failed;
    return false;
}

}  // namespace kovrom
