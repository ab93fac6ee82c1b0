// A far jump into the firmware at F000:FFF0.
#include "com_macros.inc"
        .globl  _start
_start:
        ljmp    $0xF000, $0xFFF0
