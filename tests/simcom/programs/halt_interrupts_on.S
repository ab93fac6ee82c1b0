// HLT with interrupts enabled: the timer tick wakes the processor, which goes
// on after the HLT.
#include "com_macros.inc"
        .globl  _start
_start:
        sti
        hlt
        movb    $'w', %dl
        print_dl
        dos_exit 0
