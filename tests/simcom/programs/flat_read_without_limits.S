// Reads the flash at the top of 4 GiB through a zero segment without having
// loaded the 4 GiB limits.
#include "com_macros.inc"
        .globl  _start
_start:
        xorw    %ax, %ax
        movw    %ax, %ds
        movl    $0xFFFF0000, %esi
        movb    (%esi), %dl
        dos_exit 0
