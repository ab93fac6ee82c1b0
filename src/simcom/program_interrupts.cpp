/*
 * Enters an interrupt handler by hand: three words go onto the program's stack, the registers are
 * pointed at the handler and emulation stops so that it can continue there. The keyboard and
 * flag-change paths sync the interrupt flag first, then ask the PC for a handler.
 */
#include "simcom/program_interrupts.h"

#include <array>

namespace simcom {

namespace {

constexpr uint32_t interrupt_flag = 0x0200;
constexpr uint32_t trap_flag = 0x0100;

// SP is cut to 16 bits, so a push at SP 0 wraps to FFFEh. With SS 1234h and SP 0100h the word
// lands at linear 1243Eh, low byte first.
void push_word(EmulatedCpu& cpu, uint16_t value) {
    const auto sp = static_cast<uint16_t>(cpu.reg16(UC_X86_REG_ESP) - 2);
    cpu.set_reg16(UC_X86_REG_ESP, sp);
    const uint32_t at = uint32_t{cpu.reg16(UC_X86_REG_SS)} * 16 + sp;
    const std::array<uint8_t, 2> bytes = {static_cast<uint8_t>(value),
                                          static_cast<uint8_t>(value >> 8)};
    check_uc(uc_mem_write(cpu.uc(), at, bytes.data(), bytes.size()), "push onto the stack");
}

}  // namespace

void raise_into_program(EmulatedCpu& cpu, sim::FarPointer handler) {
    const uint16_t cs = cpu.reg16(UC_X86_REG_CS);
    const auto ip = static_cast<uint16_t>(cpu.instruction_offset());
    const uint32_t flags = cpu.reg(UC_X86_REG_EFLAGS);
    // FLAGS goes first, with IF and TF still as they were: IRET pops in reverse order and restores
    // them.
    push_word(cpu, static_cast<uint16_t>(flags));
    push_word(cpu, cs);
    push_word(cpu, ip);
    cpu.set_reg(UC_X86_REG_EFLAGS, flags & ~(interrupt_flag | trap_flag));
    cpu.sync_interrupt_flag();
    cpu.set_reg(UC_X86_REG_CS, handler.segment);
    cpu.set_reg16(UC_X86_REG_IP, handler.offset);
    cpu.resume_at = handler.linear();
    uc_emu_stop(cpu.uc());
}

bool take_pressed_keys(EmulatedCpu& cpu) {
    cpu.sync_interrupt_flag();
    const std::optional<sim::FarPointer> handler = cpu.pc().keyboard_interrupts();
    if (!handler) return false;
    raise_into_program(cpu, *handler);
    return true;
}

void before_interrupt_flag_change(EmulatedCpu& cpu, bool enable) {
    cpu.sync_interrupt_flag();
    if (enable) cpu.pc().set_interrupts_enabled(true);
    // A handler raised as STI comes takes the flags from before it; the
    // instruction runs again when the handler returns.
    if (const std::optional<sim::FarPointer> handler = cpu.pc().keyboard_interrupts()) {
        raise_into_program(cpu, *handler);
        return;
    }
    // Reached only when no handler was raised, so for CLI the keys are checked before the disable.
    cpu.pc().set_interrupts_enabled(enable);
}

}  // namespace simcom
