// expect: undefined reference
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

// Not weak, so the linker must find a definition for it.
void provided_later();

void kovrom::program_main() {
    provided_later();
    kovrom::machine::dos_terminate(0);
}
