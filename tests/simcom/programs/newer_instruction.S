// CPUID, which no 386 has.
#include "com.h"
        .globl  _start
_start:
        xorl    %eax, %eax
        cpuid
        dos_exit 0
