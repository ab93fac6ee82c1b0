/* Layout of a tiny-model .COM program: one 64 KiB segment holding, from
   offset 100h (after the program segment prefix), the code, constant data,
   initialised data, the zero-filled data and a 1 KiB stack. Only the first
   three are in the file. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

COM_SEGMENT_SIZE = 0x10000;
COM_STACK_SIZE = 0x400;
COM_FILE_BUDGET = 40 * 1024;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.com_entry))
        *(.text .text.*)
    }
    __text_end = .;

    .rodata : {
        *(.rodata .rodata.*)
        *(.data.rel.ro .data.rel.ro.*)
    }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : {
        *(.data .data.*)
    }
    __image_end = .;

    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(4);
        __bss_end = .;
    }
    .stack (NOLOAD) : {
        __stack_bottom = .;
        . += COM_STACK_SIZE;
        __stack_top = .;
    }
    /* What the program needs of the memory DOS gives it, in paragraphs. */
    __program_paragraphs = (__stack_top + 15) / 16;
    /* 16-bit offsets for the start-up code. A program that fills the
       segment to its very end has 0 there, which is what SP and the BSS
       clear count need; a program that does not fit is left to the ASSERTs. */
    __bss_end_offset = __bss_end & 0xFFFF;
    __stack_top_offset = __stack_top & 0xFFFF;

    /DISCARD/ : {
        *(.note .note.*)
        *(.comment)
        *(.eh_frame .eh_frame_hdr)
        *(.got .got.plt .plt .igot .igot.plt .iplt .rel.* .dynamic .interp)
    }

    ASSERT(__text_end <= COM_SEGMENT_SIZE, "the code does not fit the 64 KiB segment")
    ASSERT(__image_end <= COM_SEGMENT_SIZE, "code and data do not fit the 64 KiB segment")
    ASSERT(__bss_end <= COM_SEGMENT_SIZE, "code, data and BSS (with the transfer buffer) do not fit the 64 KiB segment")
    ASSERT(__stack_top <= COM_SEGMENT_SIZE, "code, data, BSS and the 1 KiB stack do not fit the 64 KiB segment")
    ASSERT(__image_end - 0x100 <= COM_FILE_BUDGET, "the .COM file exceeds its 40 KiB budget")
}
