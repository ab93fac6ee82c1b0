// Sets BREAK on through AH=33h, then reads the version (AH=30h, no console
// call) and ends with the BREAK setting AH=33h reads back as the return code.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0x3301, %ax
        movb    $1, %dl
        int     $0x21
        movb    $0x30, %ah
        int     $0x21
        movw    $0x3300, %ax
        xorb    %dl, %dl
        int     $0x21
        movb    $0x4C, %ah
        movb    %dl, %al
        int     $0x21
