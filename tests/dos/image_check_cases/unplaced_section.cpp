// expect: unplaced orphan section
#include "kovrom/driver/program.h"
#include "kovrom/machine.h"

// Volatile keeps the store in program_main, so the variable stays in use.
__attribute__((section(".odd"))) volatile int odd_place = 3;

void kovrom::program_main() {
    odd_place = 4;
    kovrom::machine::dos_terminate(0);
}
