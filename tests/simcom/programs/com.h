// Macros shared by the small test programs: each is a .COM that DOS loads at
// PSP:0100h with CS = DS = ES = SS.
        .code16

// Ends the program through DOS with `code` as its return code.
        .macro  dos_exit code
        movw    $(0x4C00 + \code), %ax
        int     $0x21
        .endm

// Prints the character in DL through DOS.
        .macro  print_dl
        movb    $0x02, %ah
        int     $0x21
        .endm

// The flat data descriptor (base 0, 4 GiB, writable data) at selector 08h
// behind the null one, and the pseudo-descriptor LGDT takes (the linear base
// is filled in at run time, since it depends on where DOS put the program).
        .macro  flat_descriptor_table
        .balign 8
gdt:
        .quad   0
        .byte   0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x8F, 0x00
gdt_end:
gdt_pointer:
        .word   gdt_end - gdt - 1
        .long   0
        .endm

// Points the pseudo-descriptor at the table's linear address.
        .macro  set_table_base
        movw    %cs, %ax
        movzwl  %ax, %eax
        shll    $4, %eax
        addl    $gdt, %eax
        movl    %eax, gdt_pointer + 2
        .endm

// Masks NMI: CMOS index port 70h, bit 7.
        .macro  mask_nmi
        movb    $0x8F, %al
        outb    %al, $0x70
        .endm

// The switch: LGDT, PE set, DS and ES loaded from the table, PE cleared,
// DS and ES back to the program's segment with their 4 GiB limits kept.
        .macro  load_flat_limits
        lgdtw   gdt_pointer
        movl    %cr0, %eax
        orb     $1, %al
        movl    %eax, %cr0
        jmp     1f
1:      movw    $0x08, %bx
        movw    %bx, %ds
        movw    %bx, %es
        andb    $0xFE, %al
        movl    %eax, %cr0
        jmp     2f
2:      movw    %cs, %ax
        movw    %ax, %ds
        movw    %ax, %es
        .endm
