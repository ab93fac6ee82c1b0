// I/O port access for a real PC: the IN and OUT instructions with the port
// in DX, so every port number of the 64 KiB I/O space can be reached.
#include "kovrom/machine.h"

namespace kovrom::machine {

uint8_t in8(uint16_t port) {
    uint8_t value;
    asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
    return value;
}

uint16_t in16(uint16_t port) {
    uint16_t value;
    asm volatile("inw %w1, %w0" : "=a"(value) : "Nd"(port));
    return value;
}

uint32_t in32(uint16_t port) {
    uint32_t value;
    asm volatile("inl %w1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

void out8(uint16_t port, uint8_t value) {
    asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void out16(uint16_t port, uint16_t value) {
    asm volatile("outw %w0, %w1" : : "a"(value), "Nd"(port));
}

void out32(uint16_t port, uint32_t value) {
    asm volatile("outl %0, %w1" : : "a"(value), "Nd"(port));
}

// A jump to the next instruction flushes the prefetch queue, which gives
// slow ISA devices their recovery time between two accesses.
void io_pause() {
    asm volatile("jmp 1f\n1:" ::: "memory");
}

}  // namespace kovrom::machine
