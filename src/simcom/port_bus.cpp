/*
 * Connects the emulated processor's IN and OUT instructions to the simulated PC. Two instruction
 * hooks carry the EmulatedCpu as their user pointer, so it must stay at the same address while the
 * hooks can fire. Reads and ordinary writes go straight to the PC's port calls, while one form of
 * OUT takes a detour through a copy of the general registers.
 */
#include "simcom/port_bus.h"

#include <utility>

namespace simcom {

namespace {

uint32_t port_in(uc_engine*, uint32_t port, int size, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    // Gives the emulator a defined result, all ones, if the guarded read ends before it assigns a
    // value.
    uint32_t value = 0xFFFFFFFFu;
    cpu.guarded([&] {
        value = cpu.pc().io_read(static_cast<uint16_t>(port), static_cast<unsigned>(size));
    });
    return value;
}

void service_write(EmulatedCpu& cpu) {
    sim::ServiceRegisters r{cpu.reg(UC_X86_REG_EAX), cpu.reg(UC_X86_REG_EBX),
                            cpu.reg(UC_X86_REG_ECX), cpu.reg(UC_X86_REG_EDX),
                            cpu.reg(UC_X86_REG_ESI), cpu.reg(UC_X86_REG_EDI)};
    // The service changes `r` in place, so the starting values are kept to tell which registers it
    // altered.
    const sim::ServiceRegisters before = r;
    cpu.pc().service_port_write(r);
    const std::pair<int, uint32_t> left[] = {{UC_X86_REG_EAX, r.eax}, {UC_X86_REG_EBX, r.ebx},
                                             {UC_X86_REG_ECX, r.ecx}, {UC_X86_REG_EDX, r.edx},
                                             {UC_X86_REG_ESI, r.esi}, {UC_X86_REG_EDI, r.edi}};
    // Must list the registers in the same order as `left`, since the loop pairs them by index.
    const uint32_t was[] = {before.eax, before.ebx, before.ecx, before.edx, before.esi, before.edi};
    for (unsigned i = 0; i < 6; ++i)
        if (left[i].second != was[i]) cpu.set_reg(left[i].first, left[i].second);
}

void port_out(uc_engine*, uint32_t port, int size, uint32_t value, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    cpu.guarded([&] {
        // OUT DX, AX: the form that raises the firmware's service.
        if (size == 2 && port == cpu.reg16(UC_X86_REG_DX) &&
            (value & 0xFFFF) == cpu.reg16(UC_X86_REG_AX)) {
            // Port and data need no passing: the test has matched them to DX and AX, which the
            // register image carries in EDX and EAX.
            service_write(cpu);
            return;
        }
        cpu.pc().io_write(static_cast<uint16_t>(port), value, static_cast<unsigned>(size));
    });
}

}  // namespace

void hook_ports(EmulatedCpu& cpu) {
    uc_hook in_hook;
    uc_hook out_hook;
    // A range that begins above its end (1, 0) makes Unicorn call the hook at every address.
    check_uc(uc_hook_add(cpu.uc(), &in_hook, UC_HOOK_INSN, reinterpret_cast<void*>(port_in), &cpu,
                         1, 0, UC_X86_INS_IN),
             "hook IN");
    check_uc(uc_hook_add(cpu.uc(), &out_hook, UC_HOOK_INSN, reinterpret_cast<void*>(port_out), &cpu,
                         1, 0, UC_X86_INS_OUT),
             "hook OUT");
}

}  // namespace simcom
