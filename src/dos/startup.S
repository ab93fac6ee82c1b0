// Entry of the tiny-model .COM program. DOS loads the image at PSP:0100h
// with CS = DS = ES = SS = the PSP segment; the compiled code relies on
// DS = ES = SS for its data, strings and stack, and on the direction flag
// being clear.
        .code16
        .section .text.com_entry, "ax"
        .globl  _start
_start:
        cld
        // Our own 1 KiB stack inside the segment, above the uninitialised
        // data, so that the whole program fits the 64 KiB block it may shrink
        // itself to. The compiled code addresses the stack through ESP, so
        // its upper half must be zero.
        movw    $__stack_top, %sp
        movzwl  %sp, %esp

        // DOS leaves the memory after the image as it was: clear the BSS.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb

        // Dynamic initialisers, if any object needs one.
        movw    $__init_array_start, %si
1:      cmpw    $__init_array_end, %si
        jae     2f
        pushw   %si
        movl    (%si), %eax
        calll   *%eax
        popw    %si
        addw    $4, %si
        jmp     1b
2:
        calll   _ZN6kovrom12program_mainEv

        // program_main never returns; should it ever, go back to DOS.
        movw    $0x4cff, %ax
        int     $0x21

        .section .note.GNU-stack, "", @progbits
