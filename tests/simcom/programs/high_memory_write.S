// Writes a byte at FFFF:0010 (1 MiB) and prints what reads back there: with
// the A20 gate closed the address wraps to 0000:0000, where RAM keeps it;
// with it open nothing answers at 1 MiB.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0xFFFF, %ax
        movw    %ax, %es
        movb    $'H', %es:0x10
        movb    %es:0x10, %dl
        print_dl
        dos_exit 0
