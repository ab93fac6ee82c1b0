// The set-up that a GTK 35LV020 needs before it is erased and programmed.
#pragma once

namespace kovrom {

void send_gtk_command_cycles();

}  // namespace kovrom
