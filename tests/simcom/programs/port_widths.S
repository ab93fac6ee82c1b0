// Reads the host bridge's vendor and device ID through PCI configuration
// mechanism #1 (a 32-bit OUT and IN), writes a byte and a word to the POST
// port, and prints the four ID bytes.
#include "com_macros.inc"
        .globl  _start
_start:
        movw    $0x0CF8, %dx
        movl    $0x80000000, %eax
        outl    %eax, %dx
        movw    $0x0CFC, %dx
        inl     %dx, %eax
        movl    %eax, id
        movb    $0x55, %al
        outb    %al, $0x80
        movw    $0x80, %dx
        movw    $0x1234, %ax
        outw    %ax, %dx
        movw    $id, %si
        movw    $4, %cx
1:      movb    (%si), %dl
        print_dl
        incw    %si
        loop    1b
        dos_exit 0
id:     .long   0
