// INT 21h AH=19h (current drive), a DOS function the simulated DOS does not offer.
#include "com_macros.inc"
        .globl  _start
_start:
        movb    $0x19, %ah
        int     $0x21
        dos_exit 0
