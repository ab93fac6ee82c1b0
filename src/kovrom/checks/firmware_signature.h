// Signatures of the running firmware in segment F000.
#pragma once

#include <stdint.h>

namespace kovrom {

// Looks for the four bytes of `signature` at the offsets of segment F000
// that are multiples of 4. A match only at F000:FFFC counts as absent. On a
// match gives the offset just after the four bytes and the word stored there.
bool find_firmware_signature(const char* signature, uint16_t* after, uint16_t* word);

}  // namespace kovrom
