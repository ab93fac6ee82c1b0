// The flash part name line and the identification trace lines.
#include "kovrom/flash/flash_part_lines.h"

#include "kovrom/flash/flash_part_names.h"
#include "kovrom/run/console.h"

namespace kovrom {

void print_flash_part_vendor(uint16_t id) {
    print_message(Message::flash_part_vendor_label);
    // The closing row (0xFFFF, "Unknow Flash") ends the search and names
    // every word that no row carries.
    const FlashPartEntry* row = flash_part_names;
    while (row->id != id && row->id != flash_part_names_end) ++row;
    print_text(row->name);
}

void print_probe_trace(uint16_t selector, uint16_t id) {
    new_line();
    print_hex16_blank(selector);
    print_hex16_blank(id);
}

ProbeTrace probe_trace_for(OptionFlags options) {
    return (options & option_identify) != 0 ? print_probe_trace : nullptr;
}

}  // namespace kovrom
