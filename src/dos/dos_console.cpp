// DOS character services (INT 21h): string and character output, key input
// without echo, and the version call whose OEM number decides where the
// command tail's scan starts.
#include "kovrom/machine.h"

namespace kovrom::machine {

// AH=09h returns AL = "$", the terminator it stopped at.
void dos_print_string(const char* text) {
    uint16_t ax = 0x0900;
    asm volatile("int $0x21" : "+a"(ax) : "d"(text) : "memory");
}

// AH=02h returns the character in AL.
void dos_print_char(char c) {
    uint16_t ax = 0x0200;
    asm volatile("int $0x21"
                 : "+a"(ax)
                 : "d"(static_cast<uint16_t>(static_cast<uint8_t>(c)))
                 : "memory");
}

uint8_t dos_read_key() {
    uint16_t ax = 0x0800;
    asm volatile("int $0x21" : "+a"(ax) : : "memory");
    return static_cast<uint8_t>(ax);
}

// AH=30h: AL = major, AH = minor, BH = OEM number, BL:CX = serial number.
uint8_t dos_oem_number() {
    uint16_t ax = 0x3000;
    uint16_t bx = 0;
    uint16_t cx;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=c"(cx) : : "memory");
    return static_cast<uint8_t>(bx >> 8);
}

}  // namespace kovrom::machine
