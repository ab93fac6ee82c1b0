// Interrupt vectors through DOS (INT 21h AH=35h and 25h), and where the
// program's break handler lies.
#include "kovrom/machine.h"

extern "C" void kovrom_break_handler();  // break_handler.S

namespace kovrom::machine {

// AH=35h returns the vector in ES:BX; ES is put back at once.
uint32_t dos_get_vector(uint8_t number) {
    uint16_t ax = static_cast<uint16_t>(0x3500 | number);
    uint16_t offset;
    uint16_t segment;
    asm volatile(
        "pushw %%es\n\t"
        "int $0x21\n\t"
        "movw %%es, %w[segment]\n\t"
        "popw %%es"
        : "+a"(ax), "=b"(offset), [segment] "=r"(segment)
        :
        : "memory");
    return uint32_t{segment} << 16 | offset;
}

// AH=25h takes the handler in DS:DX; DS is borrowed inside the statement.
void dos_set_vector(uint8_t number, uint32_t handler) {
    uint16_t ax = static_cast<uint16_t>(0x2500 | number);
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w[segment], %%ds\n\t"
        "int $0x21\n\t"
        "popw %%ds"
        : "+a"(ax)
        : "d"(static_cast<uint16_t>(handler)), [segment] "r"(static_cast<uint16_t>(handler >> 16))
        : "memory");
}

// In the tiny model the handler's offset in the code segment is its address.
uint32_t break_handler() {
    const auto offset = static_cast<uint16_t>(reinterpret_cast<uint32_t>(&kovrom_break_handler));
    return uint32_t{data_segment()} << 16 | offset;
}

}  // namespace kovrom::machine
