// The firmware flash service is raised by a 16-bit write to its I/O port,
// which traps into system-management mode. The service reads its arguments
// from the registers as they stand at that write and leaves its results in
// them, so the write runs with the caller's full image in EAX, EBX, ECX, EDX,
// ESI and EDI (DS = the program's segment, where the transfer window lies),
// and every one of them is captured right after it. Compiled code cannot give
// all of these at once (BP and the frame), hence this stub.
//
// void service_port_write(ServiceRegisters* registers)   (regparm: EAX)
// ServiceRegisters: eax 0, ebx 4, ecx 8, edx 12, esi 16, edi 20.
        .code16
        .section .text.service_port_write, "ax"
        .globl  _ZN6kovrom7machine18service_port_writeEPNS0_16ServiceRegistersE
_ZN6kovrom7machine18service_port_writeEPNS0_16ServiceRegistersE:
        pushal
        pushw   %ds
        pushw   %es
        pushl   %eax                    // the image's address, kept on the stack

        movl    4(%eax), %ebx
        movl    8(%eax), %ecx
        movl    12(%eax), %edx
        movl    16(%eax), %esi
        movl    20(%eax), %edi
        movl    (%eax), %eax
        outw    %ax, %dx

        xchgl   %eax, (%esp)            // EAX = image address, stack = result EAX
        movl    %ebx, 4(%eax)
        movl    %ecx, 8(%eax)
        movl    %edx, 12(%eax)
        movl    %esi, 16(%eax)
        movl    %edi, 20(%eax)
        popl    (%eax)

        popw    %es
        popw    %ds
        popal
        cld
        retl

        .section .note.GNU-stack, "", @progbits
