// Video BIOS services (INT 10h) on display page 0. Some video BIOSes do not
// preserve BP across INT 10h, and the compiled code may keep a value there,
// so each call saves it.
#include "kovrom/machine.h"

namespace kovrom::machine {

void bios_set_video_mode(uint8_t mode) {
    uint16_t ax = mode;
    asm volatile(
        "pushl %%ebp\n\t"
        "int $0x10\n\t"
        "popl %%ebp"
        : "+a"(ax)
        :
        : "memory");
}

// AH=03h: DH = row, DL = column; CX = the cursor shape.
void bios_get_cursor(uint8_t* row, uint8_t* column) {
    uint16_t ax = 0x0300;
    uint16_t dx;
    uint16_t cx;
    asm volatile(
        "pushl %%ebp\n\t"
        "int $0x10\n\t"
        "popl %%ebp"
        : "+a"(ax), "=d"(dx), "=c"(cx)
        : "b"(static_cast<uint16_t>(0))
        : "memory");
    *row = static_cast<uint8_t>(dx >> 8);
    *column = static_cast<uint8_t>(dx);
}

void bios_set_cursor(uint8_t row, uint8_t column) {
    uint16_t ax = 0x0200;
    asm volatile(
        "pushl %%ebp\n\t"
        "int $0x10\n\t"
        "popl %%ebp"
        : "+a"(ax)
        : "b"(static_cast<uint16_t>(0)), "d"(static_cast<uint16_t>((row << 8) | column))
        : "memory");
}

}  // namespace kovrom::machine
