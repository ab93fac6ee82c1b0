// Prints "ab" and ends with return code 7; a break sensed on the way ends it
// through the command interpreter's INT 23h handler instead.
#include "com_macros.inc"
        .globl  _start
_start:
        movb    $'a', %dl
        print_dl
        movb    $'b', %dl
        print_dl
        dos_exit 7
