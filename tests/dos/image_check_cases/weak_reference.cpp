// expect: undefined symbols
// ld resolves a weak reference to nothing as address 0 without a word.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

__attribute__((weak)) void provided_later();

void kovrom::program_main() {
    if (&provided_later) provided_later();
    kovrom::machine::dos_terminate(0);
}
