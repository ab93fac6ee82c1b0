#include "simcom/interrupts.h"

#include <cstdio>

#include "sim/dos/dos.h"

namespace simcom {

namespace {

std::string hex2(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value & 0xFF);
    return text;
}

// Here the emulator's IP is the offset after an INT instruction, or that of
// the instruction that raised an exception: point the messages at the
// instruction itself.
void locate_interrupt(EmulatedCpu& cpu, uint32_t number) {
    const uint64_t cs_base = uint64_t{cpu.reg16(UC_X86_REG_CS)} * 16;
    const uint16_t ip = cpu.reg16(UC_X86_REG_IP);
    const uint64_t at_int = cs_base + static_cast<uint16_t>(ip - 2);
    const uint64_t offset = at_int - cpu.segment_base();
    const bool after_int =
        at_int >= cpu.segment_base() && offset + 1 < cpu.segment_bytes().size() &&
        cpu.segment_bytes()[offset] == 0xCD && cpu.segment_bytes()[offset + 1] == number;
    cpu.current_address = after_int ? at_int : cs_base + ip;
}

// A program of this kind reads its command line at start-up, before it
// asks DOS for anything further: its first DOS call after it read the tail
// ends the tail's watch. The emulator stops after the INT, and the runner
// removes the hook before it goes on at the next instruction.
void end_start_up(EmulatedCpu& cpu) {
    if (!cpu.command_tail_read || !cpu.command_tail_hook || cpu.command_tail_served) return;
    cpu.command_tail_served = true;
    cpu.resume_at = uint64_t{cpu.reg16(UC_X86_REG_CS)} * 16 + cpu.reg16(UC_X86_REG_IP);
    uc_emu_stop(cpu.uc());
}

void on_interrupt(uc_engine*, uint32_t number, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    cpu.guarded([&] {
        locate_interrupt(cpu, number);
        if (cpu.protection_enabled)
            cpu.fault("interrupt " + hex2(number) + " at " + cpu.where() +
                      " while CR0.PE is set: there is no interrupt table for protected mode");
        switch (number) {
            case 0x21:
                dos_call(cpu);
                end_start_up(cpu);
                return;
            case 0x10:
                video_bios_call(cpu);
                return;
            case 0x20:
                cpu.pc().dos().terminate(0);
                throw sim::RunStop{sim::RunEnd::exit, ""};
            default:
                break;
        }
        // The emulator reports exceptions (divide error, invalid opcode,
        // general protection, ...) as interrupts too.
        cpu.fault("interrupt " + hex2(number) + " at " + cpu.where() +
                  " is not modelled: the simulated PC has no handler for it");
    });
}

}  // namespace

void hook_interrupts(EmulatedCpu& cpu) {
    uc_hook hook;
    check_uc(uc_hook_add(cpu.uc(), &hook, UC_HOOK_INTR, reinterpret_cast<void*>(on_interrupt), &cpu,
                         1, 0),
             "hook interrupts");
}

}  // namespace simcom
