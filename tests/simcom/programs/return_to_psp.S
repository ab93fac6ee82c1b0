// Ends with RET: the zero word DOS leaves on the stack sends it to PSP:0000h,
// where INT 20h ends the program.
#include "com_macros.inc"
        .globl  _start
_start:
        movb    $'r', %dl
        print_dl
        ret
