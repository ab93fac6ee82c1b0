// expect: bytes of 40960
// A program that fits: the check passes it and reports its size.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

void kovrom::program_main() {
    kovrom::machine::dos_terminate(0);
}
