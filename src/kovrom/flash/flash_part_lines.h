// The flash part name line and the identification trace lines.
#pragma once

#include <stdint.h>

namespace kovrom {

// "Flash Part Vendor : " on a new line and the name of the part whose
// identification word (device code high, manufacturer code low) is `id`.
void print_flash_part_vendor(uint16_t id);

// With the I option, one trace line of an identification read: the probe's
// selector and the word it read; prints nothing otherwise.
void print_probe_trace(uint16_t selector, uint16_t id);

}  // namespace kovrom
