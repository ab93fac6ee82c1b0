// Real-mode segment:offset access outside the program's segment (DOS memory
// blocks, the text screen at B800h, the firmware at F000h). The compiled code
// reads its data, strings and jump tables through DS and copies through
// DS:ESI -> ES:EDI, so DS and ES must always hold the program's segment when
// it runs: reads go through FS, and a write copy borrows ES only inside one
// asm statement and puts it back before the compiler sees it again.
#include "dos/copy_into_segment.h"
#include "kovrom/machine.h"

namespace kovrom::machine {

uint8_t far_read8(uint16_t segment, uint16_t offset) {
    uint8_t value;
    asm volatile(
        "movw %w1, %%fs\n\t"
        "movb %%fs:(%k2), %b0"
        : "=q"(value)
        : "r"(segment), "r"(static_cast<uint32_t>(offset))
        : "memory");
    return value;
}

void far_write8(uint16_t segment, uint16_t offset, uint8_t value) {
    asm volatile(
        "movw %w0, %%fs\n\t"
        "movb %b2, %%fs:(%k1)"
        :
        : "r"(segment), "r"(static_cast<uint32_t>(offset)), "q"(value)
        : "memory");
}

void far_read_block(uint16_t segment, uint16_t offset, void* destination, uint16_t count) {
    uint32_t source = offset;
    uint32_t target = reinterpret_cast<uint32_t>(destination);
    uint32_t remaining = count;
    asm volatile(
        "movw %w3, %%fs\n\t"
        "rep movsb %%fs:(%%esi), %%es:(%%edi)"
        : "+S"(source), "+D"(target), "+c"(remaining)
        : "r"(segment)
        : "memory");
}

void far_write_block(uint16_t segment, uint16_t offset, const void* source, uint16_t count) {
    copy_into_segment(segment, offset, source, count);
}

}  // namespace kovrom::machine
