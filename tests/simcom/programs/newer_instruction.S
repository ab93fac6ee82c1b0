// CPUID, which no 386 has.
#include "com_macros.inc"
        .globl  _start
_start:
        xorl    %eax, %eax
        cpuid
        dos_exit 0
