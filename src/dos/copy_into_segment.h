// A block copy from the program's data (DS:ESI) into another segment
// (ES:EDI). ES is borrowed inside the one asm statement and put back before
// the compiled code, which relies on ES = DS, sees it again. The 32-bit
// offsets reach past 64 KiB once the limits of ES allow it.
#pragma once

#include <stdint.h>

namespace kovrom::machine {

inline void copy_into_segment(uint16_t segment, uint32_t offset, const void* source,
                              uint32_t count) {
    uint32_t from = reinterpret_cast<uint32_t>(source);
    asm volatile(
        "pushw %%es\n\t"
        "movw %w3, %%es\n\t"
        "rep movsb (%%esi), %%es:(%%edi)\n\t"
        "popw %%es"
        : "+S"(from), "+D"(offset), "+c"(count)
        : "r"(segment)
        : "memory");
}

}  // namespace kovrom::machine
