// expect: byte stack frame
// A local array that would eat most of the 1 KiB stack.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

void kovrom::program_main() {
    volatile char big[400];
    big[0] = 'x';
    kovrom::machine::dos_print_char(big[0]);
    kovrom::machine::dos_terminate(0);
}
