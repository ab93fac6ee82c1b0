// expect: do not fit the 64 KiB segment
// Zero-filled data costs no file bytes but must fit the segment with the stack.
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

volatile char area[64600];

void kovrom::program_main() {
    area[9] = 2;
    kovrom::machine::dos_terminate(0);
}
