// DOS memory blocks, process end and the program segment prefix. The block
// calls take their segment in ES, which is borrowed inside one asm statement.
#include "kovrom/machine.h"

namespace kovrom::machine {

// AH=4Ah: ES = block, BX = new size; on failure BX = the largest possible.
DosResult dos_resize_block(uint16_t segment, uint16_t paragraphs) {
    uint16_t ax = 0x4A00;
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w[segment], %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax), "+b"(bx), "=@ccc"(failed)
        : [segment] "r"(segment)
        : "memory");
    return {!failed, ax};
}

DosResult dos_allocate(uint16_t paragraphs) {
    uint16_t ax = 0x4800;
    uint16_t bx = paragraphs;
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "memory");
    return {!failed, ax};
}

DosResult dos_free(uint16_t segment) {
    uint16_t ax = 0x4900;
    bool failed;
    asm volatile(
        "pushw %%es\n\t"
        "movw %w[segment], %%es\n\t"
        "int $0x21\n\t"
        "popw %%es"
        : "+a"(ax), "=@ccc"(failed)
        : [segment] "r"(segment)
        : "memory");
    return {!failed, ax};
}

void dos_terminate(uint8_t return_code) {
    asm volatile("int $0x21" : : "a"(static_cast<uint16_t>(0x4C00 | return_code)) : "memory");
    __builtin_unreachable();
}

// A .COM program's segment is its program segment prefix.
uint16_t psp_segment() {
    return data_segment();
}

uint8_t psp_read8(uint8_t offset) {
    return far_read8(psp_segment(), offset);
}

}  // namespace kovrom::machine
