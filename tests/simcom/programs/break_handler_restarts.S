// Points INT 23h at its own handler through AH=25h, prints "ab" and ends
// with the number of breaks its handler saw as the return code. The handler
// counts and returns by IRET, so DOS makes the interrupted call again.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0x2523, %ax
        movw    $on_break, %dx
        int     $0x21
        movb    $'a', %dl
        print_dl
        movb    $'b', %dl
        print_dl
        movb    $0x4C, %ah
        movb    breaks, %al
        int     $0x21
on_break:
        incb    %cs:breaks
        iret
breaks: .byte   0
