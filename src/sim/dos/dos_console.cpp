/*
 * Records each byte, then passes it to whichever callbacks are set; strings take the same path
 * byte by byte.
 */
#include "sim/dos/dos_console.h"

#include "sim/core/run_end.h"

namespace sim {

void DosConsole::print_char(uint8_t c) {
    bytes_.push_back(static_cast<char>(c));
    if (teletype_) teletype_(c);
    if (echo_) echo_(c);
}

void DosConsole::print_string(const char* text, size_t limit) {
    for (size_t i = 0; i < limit; ++i) {
        if (text[i] == '$') return;
        print_char(static_cast<uint8_t>(text[i]));
    }
    // By now all `limit` bytes have been printed.
    throw RunStop{RunEnd::fault, "string output (INT 21h AH=09h) found no \"$\" within " +
                                     std::to_string(limit) + " bytes"};
}

}  // namespace sim
