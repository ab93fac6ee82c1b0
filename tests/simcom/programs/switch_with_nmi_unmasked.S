// The switch with interrupts off but NMI left unmasked.
#include "com_macros.inc"
        .globl  _start
_start:
        set_table_base
        cli
        load_flat_limits
        sti
        dos_exit 0
        flat_descriptor_table
