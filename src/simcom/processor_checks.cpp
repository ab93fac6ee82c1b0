#include "simcom/processor_checks.h"

#include <array>
#include <cstdio>

namespace simcom {

namespace {

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, static_cast<unsigned>(value));
    return text;
}

// First bytes that need a closer look: prefixes, the two-byte opcodes, MOV
// to a segment register and HLT. Everything else runs as the emulator has it.
constexpr std::array<bool, 256> worth_a_look = [] {
    std::array<bool, 256> t{};
    for (uint8_t b : {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x0F,
                      0x8E, 0xF4})
        t[b] = true;
    return t;
}();

constexpr bool is_prefix(uint8_t b) {
    return b == 0x26 || b == 0x2E || b == 0x36 || b == 0x3E || b == 0x64 || b == 0x65 ||
           b == 0x66 || b == 0x67 || b == 0xF0 || b == 0xF2 || b == 0xF3;
}

// Two-byte opcodes of the 386 that run in real mode as the emulator has them:
// near jumps, SETcc, PUSH/POP FS and GS, the bit tests and scans, SHLD/SHRD,
// IMUL, LSS/LFS/LGS, MOVZX/MOVSX. 0F 01, 0F 20 and 0F 22 are looked at apart.
constexpr std::array<bool, 256> plain_386_two_byte = [] {
    std::array<bool, 256> t{};
    for (unsigned b = 0x80; b <= 0x9F; ++b) t[b] = true;
    for (uint8_t b : {0xA0, 0xA1, 0xA3, 0xA4, 0xA5, 0xA8, 0xA9, 0xAB, 0xAC, 0xAD, 0xAF, 0xB2,
                      0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF, 0x20})
        t[b] = true;
    return t;
}();

void unmodelled(EmulatedCpu& cpu, const uint8_t* opcode, unsigned length) {
    std::string bytes;
    for (unsigned i = 0; i < length && i < 3; ++i) {
        char text[4];
        std::snprintf(text, sizeof text, "%s%02X", i ? " " : "", static_cast<unsigned>(opcode[i]));
        bytes += text;
    }
    cpu.fault("instruction " + bytes + " at " + cpu.where() +
              " is not modelled by the simulated 386 in real mode");
}

// DS or ES loaded while PE is set: their hidden limits come from the table
// the program gave LGDT, which the PC checks and reads as the processor would.
void load_limits_from_table(EmulatedCpu& cpu, uint16_t selector) {
    uc_x86_mmr gdtr{};
    check_uc(uc_reg_read(cpu.uc(), UC_X86_REG_GDTR, &gdtr), "read GDTR");
    const std::array<uint8_t, 6> pseudo = {
        static_cast<uint8_t>(gdtr.limit),       static_cast<uint8_t>(gdtr.limit >> 8),
        static_cast<uint8_t>(gdtr.base),        static_cast<uint8_t>(gdtr.base >> 8),
        static_cast<uint8_t>(gdtr.base >> 16),  static_cast<uint8_t>(gdtr.base >> 24)};
    cpu.sync_interrupt_flag();
    cpu.pc().load_data_segment_limits(std::span<const uint8_t, 6>(pseudo), selector);
    cpu.limits_loaded_in_switch = true;
}

// Under a memory manager the processor runs the program in virtual-8086
// mode, where LGDT and writes to CR0 trap to the monitor: the PC refuses the
// switch with its own message before anything of it is looked at.
void refuse_under_memory_manager(EmulatedCpu& cpu) {
    if (!cpu.pc().cpu().protected_mode) return;
    const std::array<uint8_t, 6> none{};
    cpu.pc().load_data_segment_limits(std::span<const uint8_t, 6>(none), 0);
}

void set_protection(EmulatedCpu& cpu, bool enabled) {
    if (enabled && !cpu.protection_enabled) {
        refuse_under_memory_manager(cpu);
        cpu.limits_loaded_in_switch = false;
        cpu.pc().trace().note(cpu.pc().clock().now_ns(), "CR0.PE set");
    } else if (!enabled && cpu.protection_enabled) {
        cpu.pc().trace().note(cpu.pc().clock().now_ns(), "CR0.PE cleared");
    }
    cpu.protection_enabled = enabled;
}

void skip_instruction(EmulatedCpu& cpu, uint32_t size) {
    cpu.set_reg(UC_X86_REG_EIP, cpu.reg16(UC_X86_REG_IP) + size);
}

void two_byte_instruction(EmulatedCpu& cpu, const uint8_t* opcode, unsigned length) {
    if (length < 2) unmodelled(cpu, opcode, length);
    const uint8_t second = opcode[1];
    const uint8_t modrm = length > 2 ? opcode[2] : 0;
    const unsigned field = (modrm >> 3) & 7;
    const bool register_form = (modrm >> 6) == 3;
    const int rm_register = general_register_ids[modrm & 7];
    if (plain_386_two_byte[second]) return;
    if (second == 0x01) {
        switch (field) {
            case 0:  // SGDT
            case 1:  // SIDT
                return;
            case 2:  // LGDT: the table is read when DS or ES are loaded
                refuse_under_memory_manager(cpu);
                return;
            case 4:  // SMSW
                if (!cpu.pc().cpu().protected_mode) return;
                if (register_form) {
                    cpu.msw_fixup_register = rm_register;
                    return;
                }
                break;
            case 6:  // LMSW sets PE but cannot clear it
                if (register_form) {
                    if (cpu.reg(rm_register) & 1) set_protection(cpu, true);
                    return;
                }
                break;
            default:
                break;
        }
        unmodelled(cpu, opcode, length);
    }
    if (second == 0x22 && field == 0) {  // MOV CR0, r32
        set_protection(cpu, cpu.reg(rm_register) & 1);
        return;
    }
    unmodelled(cpu, opcode, length);
}

void look_at(EmulatedCpu& cpu, const uint8_t* code, uint32_t size) {
    unsigned i = 0;
    while (i < size && is_prefix(code[i])) ++i;
    if (i >= size) return;
    const uint8_t* opcode = code + i;
    const unsigned length = size - i;
    switch (opcode[0]) {
        case 0xF4:  // HLT
            cpu.sync_interrupt_flag();
            cpu.pc().halt();
            // The PC's timer tick has woken the processor: go on after HLT.
            skip_instruction(cpu, size);
            return;
        case 0x8E: {  // MOV Sreg, r/m16
            if (!cpu.protection_enabled || cpu.limits_loaded_in_switch || length < 2) return;
            const uint8_t modrm = opcode[1];
            const unsigned sreg = (modrm >> 3) & 7;
            if (sreg != 0 && sreg != 3) return;  // only DS and ES take the flat limits
            if ((modrm >> 6) != 3) unmodelled(cpu, opcode, length);
            load_limits_from_table(cpu, cpu.reg16(general_register_ids[modrm & 7]));
            return;
        }
        case 0x0F:
            two_byte_instruction(cpu, opcode, length);
            return;
        default:
            return;
    }
}

void on_instruction(uc_engine*, uint64_t address, uint32_t size, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    cpu.guarded([&] {
        sim::Pc& pc = cpu.pc();
        ++cpu.instructions;
        pc.clock().advance_ns(pc.board().instruction_ns);
        pc.watchdog().step(pc.clock().now_ns());
        if (cpu.msw_fixup_register) {
            cpu.set_reg(*cpu.msw_fixup_register, cpu.reg(*cpu.msw_fixup_register) | 1);
            cpu.msw_fixup_register.reset();
        }
        const uint64_t base = cpu.segment_base();
        if (address < base || address - base + size > cpu.segment_bytes().size())
            cpu.fault("execution at " + cpu.where() + " (linear " +
                      hex(static_cast<uint32_t>(address), 8) + ") outside the program's segment " +
                      hex(cpu.segment(), 4));
        const uint8_t* code = cpu.segment_bytes().data() + (address - base);
        if (worth_a_look[code[0]]) look_at(cpu, code, size);
    });
}

// An opcode the emulator does not know: a 386 raises invalid opcode, for
// which the simulated PC has no handler.
bool on_invalid_instruction(uc_engine*, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    cpu.guarded([&] {
        cpu.fault("invalid instruction at " + cpu.where() +
                  ": the processor raises invalid opcode, which the simulated PC does not handle");
    });
    return false;
}

}  // namespace

void hook_processor_checks(EmulatedCpu& cpu) {
    uc_hook hook;
    check_uc(uc_hook_add(cpu.uc(), &hook, UC_HOOK_CODE, reinterpret_cast<void*>(on_instruction),
                         &cpu, 1, 0),
             "hook instructions");
    uc_hook invalid;
    check_uc(uc_hook_add(cpu.uc(), &invalid, UC_HOOK_INSN_INVALID,
                         reinterpret_cast<void*>(on_invalid_instruction), &cpu, 1, 0),
             "hook invalid instructions");
}

}  // namespace simcom
