// A loop that touches no device: only the instruction count can end it.
#include "com_macros.inc"
        .globl  _start
_start:
        jmp     _start
