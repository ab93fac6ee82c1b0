// As break_handler_restarts, with INT 23h set by a store into the interrupt
// table at 0000:008Ch instead of through DOS.
#include "com_macros.inc"
        .globl  _start
_start:
        xorw    %ax, %ax
        movw    %ax, %es
        movw    $on_break, %es:0x8C
        movw    %cs, %es:0x8E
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
