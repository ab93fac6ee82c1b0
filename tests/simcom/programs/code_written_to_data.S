// Writes a routine into a page of the segment that has held no code, runs
// it, changes one byte of it and runs it again: the stores must land before
// the first run, and the second run must see the changed byte, not the
// first run's translation. Prints "12".
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0x31B2, 0x8000         // movb $'1', %dl
        movb    $0xC3, 0x8002           // ret
        movw    $0x8000, %bx
        call    *%bx
        print_dl
        movb    $'2', 0x8001
        call    *%bx
        print_dl
        dos_exit 0
