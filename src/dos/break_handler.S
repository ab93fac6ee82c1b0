// The program's INT 23h and INT 1Bh handler. An IRET from INT 23h makes DOS
// start the interrupted call again, so a Ctrl-C or Ctrl-Break does not end
// the program; from INT 1Bh it returns to the keyboard interrupt without
// setting DOS's break flag. It changes no register and no memory.
        .code16
        .section .text.break_handler, "ax"
        .globl  kovrom_break_handler
kovrom_break_handler:
        iret

        .section .note.GNU-stack, "", @progbits
