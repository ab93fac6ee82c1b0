// With interrupts disabled: eight port reads (bus cycles 1 to 8) and "a";
// then STI and "b", and return code 7.
#include "com_macros.inc"
        .globl  _start
_start:
        cli
        movw    $8, %cx
1:      inb     $0x80, %al
        loop    1b
        movb    $'a', %dl
        print_dl
        sti
        movb    $'b', %dl
        print_dl
        dos_exit 7
