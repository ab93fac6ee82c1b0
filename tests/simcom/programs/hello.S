// Prints a string and a character through DOS and ends with return code 7.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $text, %dx
        movb    $0x09, %ah
        int     $0x21
        movb    $'!', %dl
        print_dl
        dos_exit 7
text:   .ascii  "Hello$"
