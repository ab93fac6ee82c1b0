// Loads the 4 GiB limits as the hardware requires (interrupts off, NMI
// masked), prints the flash's last byte read through a zero segment and
// ends; interrupts go back on before.
#include "com_macros.inc"
        .globl  _start
_start:
        set_table_base
        cli
        mask_nmi
        load_flat_limits
        sti
        xorw    %ax, %ax
        movw    %ax, %ds
        movl    $0xFFFFFFFF, %esi
        movb    (%esi), %dl
        movw    %cs, %ax
        movw    %ax, %ds
        print_dl
        dos_exit 0
        flat_descriptor_table
