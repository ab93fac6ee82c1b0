// INT 13h (the disk BIOS), which the simulated PC does not offer.
#include "com_macros.inc"
        .globl  _start
_start:
        movb    $0x00, %ah
        int     $0x13
        dos_exit 0
