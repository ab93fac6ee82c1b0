// expect: 40 KiB budget
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

// The nonzero initializer puts all 41000 bytes in the image, above 40960.
volatile char table[41000] = {1};

void kovrom::program_main() {
    table[9] = 2;
    kovrom::machine::dos_terminate(0);
}
