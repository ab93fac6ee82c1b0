// Physical memory at 32-bit addresses: a zero segment with 32-bit offsets.
// Above 1 MiB this needs the 4 GiB limits that load_data_segment_limits puts
// into the hidden parts of DS and ES, so the flat segment is DS or ES. Each
// access loads 0 into one of them and restores it within the same asm
// statement: the compiled code never runs with a changed DS or ES.
#include "dos/copy_into_segment.h"
#include "kovrom/machine.h"

namespace kovrom::machine {

uint8_t phys_read8(uint32_t address) {
    uint8_t value;
    uint16_t saved;
    asm volatile(
        "movw %%es, %w1\n\t"
        "movw %w3, %%es\n\t"
        "movb %%es:(%k2), %b0\n\t"
        "movw %w1, %%es"
        : "=&q"(value), "=&r"(saved)
        : "r"(address), "r"(static_cast<uint16_t>(0))
        : "memory");
    return value;
}

void phys_write8(uint32_t address, uint8_t value) {
    uint16_t saved;
    asm volatile(
        "movw %%es, %w0\n\t"
        "movw %w3, %%es\n\t"
        "movb %b2, %%es:(%k1)\n\t"
        "movw %w0, %%es"
        : "=&r"(saved)
        : "r"(address), "q"(value), "r"(static_cast<uint16_t>(0))
        : "memory");
}

// Flat source DS = 0 with a 32-bit offset, destination ES = the program's
// segment.
void phys_read_block(uint32_t address, void* destination, uint16_t count) {
    uint32_t source = address;
    uint32_t target = reinterpret_cast<uint32_t>(destination);
    uint32_t remaining = count;
    asm volatile(
        "pushw %%ds\n\t"
        "movw %w3, %%ds\n\t"
        "rep movsb (%%esi), %%es:(%%edi)\n\t"
        "popw %%ds"
        : "+S"(source), "+D"(target), "+c"(remaining)
        : "r"(static_cast<uint16_t>(0))
        : "memory");
}

// Source DS = the program's segment, flat destination ES = 0 with a 32-bit
// offset.
void phys_write_block(uint32_t address, const void* source, uint16_t count) {
    copy_into_segment(0, address, source, count);
}

}  // namespace kovrom::machine
