// The sink of the identification trace: the I option prints one line per ID
// read, so a read's signature says whether it may print.
#pragma once

#include <stdint.h>

namespace kovrom {

// Takes the probe's selector and the word an ID read gave. nullptr: the read
// prints nothing.
using ProbeTrace = void (*)(uint16_t selector, uint16_t id);

}  // namespace kovrom
