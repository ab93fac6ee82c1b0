// The memory routines the compiler calls for copies and clears of objects.
// They follow the program's calling convention (regparm 3: arguments in EAX,
// EDX, ECX; the caller's ESI, EDI, EBX, EBP kept) and, like the compiled
// code, rely on DS = ES and the direction flag clear.
        .code16

// void* memcpy(void* dest, const void* src, size_t n)
        .section .text.memcpy, "ax"
        .globl  memcpy
memcpy:
        pushl   %esi
        pushl   %edi
        movl    %eax, %edi
        movl    %edx, %esi
        addr32 rep movsb
        popl    %edi
        popl    %esi
        retl

// void* memmove(void* dest, const void* src, size_t n)
// Copies downwards when the destination overlaps the end of the source.
        .section .text.memmove, "ax"
        .globl  memmove
memmove:
        pushl   %esi
        pushl   %edi
        movl    %eax, %edi
        movl    %edx, %esi
        cmpl    %esi, %edi
        jbe     1f
        leal    (%esi,%ecx), %edx
        cmpl    %edx, %edi
        jae     1f
        leal    -1(%esi,%ecx), %esi
        leal    -1(%edi,%ecx), %edi
        std
        addr32 rep movsb
        cld
        jmp     2f
1:      addr32 rep movsb
2:      popl    %edi
        popl    %esi
        retl

// void* memset(void* dest, int c, size_t n)
        .section .text.memset, "ax"
        .globl  memset
memset:
        pushl   %edi
        pushl   %eax
        movl    %eax, %edi
        movb    %dl, %al
        addr32 rep stosb
        popl    %eax
        popl    %edi
        retl

// int memcmp(const void* a, const void* b, size_t n)
        .section .text.memcmp, "ax"
        .globl  memcmp
memcmp:
        pushl   %esi
        pushl   %edi
        movl    %eax, %esi
        movl    %edx, %edi
        xorl    %eax, %eax
        testl   %ecx, %ecx
        jz      1f
        addr32 repe cmpsb
        je      1f
        movzbl  -1(%esi), %eax
        movzbl  %es:-1(%edi), %edx
        subl    %edx, %eax
1:      popl    %edi
        popl    %esi
        retl

        .section .note.GNU-stack, "", @progbits
