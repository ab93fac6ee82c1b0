// Prints '0' + the protection bit of the machine status word.
#include "com_macros.inc"
        .globl  _start
_start:
        smsw    %ax
        andb    $1, %al
        addb    $'0', %al
        movb    %al, %dl
        print_dl
        dos_exit 0
