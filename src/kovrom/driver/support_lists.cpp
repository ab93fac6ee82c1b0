// The L option: the display names of the flash part list, then of the
// chipset catalogue, one per line, their closing rows left out.
#include "kovrom/driver/support_lists.h"

#include "kovrom/chipset/chipset_catalogue.h"
#include "kovrom/flash/flash_part_names.h"
#include "kovrom/run/console.h"

namespace kovrom {

void print_support_lists() {
    print_message(Message::flash_part_list_heading);
    for (const FlashPartEntry* row = flash_part_names; row->id != flash_part_names_end; ++row) {
        print_text(row->name);
        print_message(Message::line_break);
    }
    print_message(Message::chipset_list_heading);
    for (const ChipsetEntry* row = chipset_catalogue; row->vendor_id != chipset_closing_vendor;
         ++row) {
        print_text(row->display_name);
        print_message(Message::line_break);
    }
}

}  // namespace kovrom
