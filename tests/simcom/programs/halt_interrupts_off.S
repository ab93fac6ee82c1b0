// HLT with interrupts disabled: nothing would ever wake the processor.
#include "com_macros.inc"
        .globl  _start
_start:
        cli
        hlt
        dos_exit 0
