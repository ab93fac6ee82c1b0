// With the 4 GiB limits loaded and the A20 gate closed, a write 1 MiB above
// a byte of the program lands on that byte: the program prints what it
// finds there.
#include "com_macros.inc"
        .globl  _start
_start:
        set_table_base
        cli
        mask_nmi
        load_flat_limits
        sti
        movw    %cs, %ax
        movzwl  %ax, %edi
        shll    $4, %edi
        addl    $(0x100000 + target), %edi
        xorw    %ax, %ax
        movw    %ax, %es
        movb    $'W', %es:(%edi)
        movw    %cs, %ax
        movw    %ax, %es
        movb    target, %dl
        print_dl
        dos_exit 0
target: .byte   '-'
        flat_descriptor_table
