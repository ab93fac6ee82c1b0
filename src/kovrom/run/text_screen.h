// Direct writes of character and attribute cells into the colour text
// screen, for text that DOS output cannot colour.
#pragma once

#include <stdint.h>

namespace kovrom {

// Writes the NUL-terminated `text` with `attribute` into the screen cells
// from the cursor on, then puts the cursor behind it. The text stays on the
// cursor's row: characters that would pass column 79 are not written, and
// the cursor stops at column 79.
void write_text_attr(const char* text, uint8_t attribute);

}  // namespace kovrom
