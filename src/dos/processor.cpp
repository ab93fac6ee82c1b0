// Processor control for a real-mode program: machine status word, interrupt
// flag, halt, the program's segment, and the brief protected-mode switch that
// gives DS and ES new hidden limits.
#include "kovrom/machine.h"

namespace kovrom::machine {

// SMSW is allowed at any privilege level and in virtual-8086 mode, so it
// shows a memory manager's protected mode where reading CR0 would trap.
uint16_t read_msw() {
    uint16_t msw;
    asm volatile("smsw %w0" : "=r"(msw));
    return msw;
}

void disable_interrupts() {
    asm volatile("cli" ::: "memory");
}

void enable_interrupts() {
    asm volatile("sti" ::: "memory");
}

void halt() {
    asm volatile("hlt" ::: "memory");
}

uint16_t data_segment() {
    uint16_t segment;
    asm volatile("movw %%ds, %w0" : "=r"(segment));
    return segment;
}

// In the tiny model every object of the program lies in its one segment, and
// a pointer is the object's offset there.
uint16_t data_offset(const void* object) {
    return static_cast<uint16_t>(reinterpret_cast<uint32_t>(object));
}

// The whole switch is one asm statement: between setting and clearing CR0.PE
// no compiled code may run, and DS/ES hold the selector and then 0 only
// inside it. LGDT uses the 16-bit operand form (24-bit table base). The jumps
// after each CR0 write flush the prefetch queue, as the 386 requires after a
// mode change. CS is not reloaded: the few instructions in between run from
// the real-mode code segment that the processor still has cached. The caller
// has disabled interrupts and masked NMI, since no descriptor table for
// interrupts exists while PE is set.
void load_data_segment_limits(const void* pseudo_descriptor, uint16_t selector) {
    uint32_t scratch;
    uint16_t saved_ds;
    uint16_t saved_es;
    asm volatile(
        "movw %%ds, %w1\n\t"
        "movw %%es, %w2\n\t"
        "lgdtw (%k3)\n\t"
        "movl %%cr0, %0\n\t"
        "orb $1, %b0\n\t"
        "movl %0, %%cr0\n\t"
        "jmp 1f\n"
        "1:\n\t"
        "movw %w4, %%ds\n\t"
        "movw %w4, %%es\n\t"
        "andb $0xfe, %b0\n\t"
        "movl %0, %%cr0\n\t"
        "jmp 2f\n"
        "2:\n\t"
        "xorl %0, %0\n\t"
        "movw %w0, %%ds\n\t"
        "movw %w0, %%es\n\t"
        "movw %w1, %%ds\n\t"
        "movw %w2, %%es"
        : "=&q"(scratch), "=&r"(saved_ds), "=&r"(saved_es)
        : "r"(pseudo_descriptor), "r"(selector)
        : "memory", "cc");
}

}  // namespace kovrom::machine
