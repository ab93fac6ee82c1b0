// The flash part name line and the identification trace lines.
#pragma once

#include <stdint.h>

#include "kovrom/flash/probe_trace.h"
#include "kovrom/run/option_flags.h"

namespace kovrom {

// "Flash Part Vendor : " on a new line and the name of the part whose
// identification word (device code high, manufacturer code low) is `id`.
void print_flash_part_vendor(uint16_t id);

// One trace line of an identification read: a new line, the selector and
// the word.
void print_probe_trace(uint16_t selector, uint16_t id);

// The trace the options ask for: print_probe_trace with the I option, none
// without it.
ProbeTrace probe_trace_for(OptionFlags options);

}  // namespace kovrom
