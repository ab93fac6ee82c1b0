// Points INT 1Bh at its own handler, which counts, prints "ab", and ends
// with the count as the return code; it leaves INT 1Bh as it set it.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0x251B, %ax
        movw    $on_ctrl_break, %dx
        int     $0x21
        movb    $'a', %dl
        print_dl
        movb    $'b', %dl
        print_dl
        movb    $0x4C, %ah
        movb    breaks, %al
        int     $0x21
on_ctrl_break:
        incb    %cs:breaks
        iret
breaks: .byte   0
