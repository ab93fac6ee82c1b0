// Entry of the tiny-model .COM program. DOS loads the image at PSP:0100h
// with CS = DS = ES = SS = the PSP segment; the compiled code relies on
// DS = ES = SS for its data, strings and stack, and on the direction flag
// being clear.
        .code16
        .section .text.com_entry, "ax"
        .globl  _start
_start:
        cld
        // Only 8086 instructions until the processor is known to be a 386:
        // on an older one the compiled code would crash the machine. FLAGS
        // bits 12-15 are always set on an 8086 and always clear on a 286 in
        // real mode; a 386 lets them be changed.
        pushf
        popw    %cx
        movw    %cx, %ax
        andw    $0x0fff, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xf000, %ax
        cmpw    $0xf000, %ax
        je      no_386
        movw    %cx, %ax
        orw     $0xf000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        pushw   %cx
        popf
        testw   $0xf000, %ax
        jnz     is_386
        // Bits that stayed clear: a 286 in real mode, or a 386 in virtual-8086
        // mode whose monitor does not let them change. Only the latter runs
        // with the protection bit set (SMSW exists from the 286 on).
        smsw    %ax
        testb   $1, %al
        jz      no_386
is_386:

        // The program segment prefix holds, at offset 2, the segment just
        // past the memory DOS gave the program; the BSS and the stack must
        // lie inside it, or they would overwrite memory that is not ours.
        movw    2, %ax
        movw    %cs, %bx
        subw    %bx, %ax
        cmpw    $__program_paragraphs, %ax
        jb      no_memory

        // Our own 1 KiB stack inside the segment, above the uninitialised
        // data, so that the whole program fits the 64 KiB block it may shrink
        // itself to. The compiled code addresses the stack through ESP, so
        // its upper half must be zero.
        movw    $__stack_top_offset, %sp
        movzwl  %sp, %esp

        // DOS leaves the memory after the image as it was: clear the BSS.
        movw    $__bss_start, %di
        movw    $__bss_end_offset, %cx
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

no_386:
        movw    $no_386_text, %dx
        jmp     refuse
no_memory:
        movw    $no_memory_text, %dx
refuse:
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4cff, %ax
        int     $0x21

        .section .rodata.startup, "a"
no_386_text:
        .ascii  "This program needs a 386 or later processor.\r\n$"
no_memory_text:
        .ascii  "Not enough memory to run this program.\r\n$"

        .section .note.GNU-stack, "", @progbits
