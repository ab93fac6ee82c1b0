// The GTK parts: their ID read, and the command cycles that prepare a
// GTK 35LV020 for the update. They erase and program with the JEDEC command
// set; every routine here unlocks at the flash base plus the family's
// offsets (5555h/2AAAh).
#pragma once

#include <stdint.h>

#include "kovrom/flash/jedec_addressing.h"

namespace kovrom {

// Up to three autoselects looking for the maker code 9Bh, then the device
// code; no reset and no trace, so a part whose ID is refused is left as the
// read left it for the next family's read.
uint16_t read_gtk_id(JedecAddressing addressing);
// The reset to read-array mode after an accepted GTK ID: a part left
// answering its codes would hand them to the save and the blank check in
// place of its contents.
void leave_gtk_id_mode(JedecAddressing addressing);
// The set-up that a GTK 35LV020 needs before it is erased and programmed.
void send_gtk_command_cycles(JedecAddressing addressing);

}  // namespace kovrom
