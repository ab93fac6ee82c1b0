// The switch with interrupts still enabled.
#include "com_macros.inc"
        .globl  _start
_start:
        set_table_base
        mask_nmi
        load_flat_limits
        dos_exit 0
        flat_descriptor_table
