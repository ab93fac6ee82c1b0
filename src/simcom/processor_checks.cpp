#include "simcom/processor_checks.h"

#include <array>
#include <cstdio>

#include "simcom/instruction_length.h"
#include "simcom/memory_bus.h"
#include "simcom/program_interrupts.h"

namespace simcom {

namespace {

std::string hex(uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*Xh", digits, static_cast<unsigned>(value));
    return text;
}

// Processor time of the instructions that cost a 386 more than the board's
// instruction time: a change of the interrupt flag or of the machine status,
// the descriptor table load of the mode switch, and a jump to the next
// instruction (the I/O recovery pause), which empties the prefetch queue.
// The jumps that follow a write to CR0 belong to the mode switch, whose time
// the descriptor table load covers. The host build of the utility charges
// the same for these operations, so that both builds' timed polls come out
// alike.
constexpr uint64_t flag_change_ns = 100;
constexpr uint64_t machine_status_ns = 100;
constexpr uint64_t descriptor_table_load_ns = 1000;
constexpr uint64_t queue_flush_jump_ns = 200;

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
        static_cast<uint8_t>(gdtr.limit),      static_cast<uint8_t>(gdtr.limit >> 8),
        static_cast<uint8_t>(gdtr.base),       static_cast<uint8_t>(gdtr.base >> 8),
        static_cast<uint8_t>(gdtr.base >> 16), static_cast<uint8_t>(gdtr.base >> 24)};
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
    }
    cpu.protection_enabled = enabled;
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
        cpu.cr0_just_written = true;
        return;
    }
    unmodelled(cpu, opcode, length);
}

// Processor time an instruction costs beyond the board's instruction time.
uint64_t extra_time(const uint8_t* opcode, unsigned length, bool after_cr0_write) {
    switch (opcode[0]) {
        case 0xFA:  // CLI
        case 0xFB:  // STI
            return flag_change_ns;
        case 0xEB:  // JMP short
            return length >= 2 && opcode[1] == 0 && !after_cr0_write ? queue_flush_jump_ns : 0;
        case 0x0F:
            if (length >= 3 && opcode[1] == 0x01) {
                const unsigned field = (opcode[2] >> 3) & 7;
                if (field == 2) return descriptor_table_load_ns;  // LGDT
                if (field == 4) return machine_status_ns;         // SMSW
            }
            return 0;
        default:
            return 0;
    }
}

// Whether an instruction needs a look before it runs: HLT, CLI and STI (the
// keyboard interrupt's keys), the descriptor table and machine status
// instructions, writes to control registers, and any two-byte opcode the
// simulated 386 does not run as it stands.
bool needs_a_look(const uint8_t* opcode, unsigned length) {
    if (opcode[0] == 0xF4 || opcode[0] == 0xFA || opcode[0] == 0xFB) return true;
    if (opcode[0] != 0x0F || length < 2) return false;
    return !plain_386_two_byte[opcode[1]];
}

// The check before one instruction of a watched block.
void look_at(EmulatedCpu& cpu, const uint8_t* code, uint32_t size) {
    unsigned i = 0;
    while (i < size && is_prefix(code[i])) ++i;
    if (i >= size) return;
    const uint8_t* opcode = code + i;
    const unsigned length = size - i;
    // In a watched block each instruction pays its extra time as it comes.
    const uint64_t extra = extra_time(opcode, length, cpu.cr0_just_written);
    if (extra) cpu.pc().spend(extra);
    cpu.cr0_just_written = false;
    switch (opcode[0]) {
        case 0xF4:  // HLT
            cpu.sync_interrupt_flag();
            cpu.pc().halt();
            // The PC's timer tick has woken the processor: the emulator
            // stops at the HLT and the runner goes on after it.
            cpu.resume_at = cpu.current_address + size;
            return;
        case 0xFA:  // CLI
        case 0xFB:  // STI
            before_interrupt_flag_change(cpu, opcode[0] == 0xFB);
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

void apply_msw_fixup(EmulatedCpu& cpu) {
    if (!cpu.msw_fixup_register) return;
    cpu.set_reg(*cpu.msw_fixup_register, cpu.reg(*cpu.msw_fixup_register) | 1);
    cpu.msw_fixup_register.reset();
}

// Before each instruction of a watched block.
void on_watched_instruction(uc_engine*, uint64_t address, uint32_t size, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    cpu.guarded([&] {
        cpu.current_address = address;
        apply_msw_fixup(cpu);
        const uint64_t offset = address - cpu.segment_base();
        if (address < cpu.segment_base() || offset + size > cpu.segment_bytes().size()) return;
        look_at(cpu, cpu.segment_bytes().data() + offset, size);
    });
}

// A 386 runs a few tens of instructions per bus cycle of this kind of
// program: 16 instructions weigh one step of the watchdog's budget (bus
// cycles and charged calls), so that a whole update of the largest part fits
// the budget a host-build run has, and a loop that touches no device still
// meets the watchdog.
constexpr uint64_t instructions_per_watchdog_step = 16;

// What the emulator and the decoder make of a block, the first time it runs.
void learn_block(EmulatedCpu& cpu, uint64_t address, uint32_t size, CodeBlock& block) {
    uc_tb tb{};
    check_uc(uc_ctl_request_cache(cpu.uc(), address, &tb), "look up a block");
    block.known = true;
    block.instructions = tb.icount;
    const uint8_t* code = cpu.segment_bytes().data() + (address - cpu.segment_base());
    unsigned at = 0;
    unsigned count = 0;
    bool decoded = true;
    while (at < size) {
        InstructionShape shape;
        if (!instruction_shape(code + at, size - at, shape)) {
            decoded = false;
            break;
        }
        const uint8_t* opcode = code + at + shape.opcode_at;
        const unsigned length = shape.length - shape.opcode_at;
        if (needs_a_look(opcode, length)) block.watch = true;
        // An extra time is paid at the start of the block when its first
        // instruction costs it; further in, the block is watched, so that
        // the time comes between the bus cycles where the instruction is.
        const uint64_t extra = extra_time(opcode, length, false);
        if (at == 0) {
            block.leading_extra_ns = extra;
            block.leading_queue_jump = extra == queue_flush_jump_ns && opcode[0] == 0xEB;
        } else if (extra) {
            block.watch = true;
        }
        at += shape.length;
        ++count;
    }
    block.decoded = decoded && at == size && count == tb.icount;
    if (!block.decoded) {
        block.watch = true;
        ++cpu.undecoded_blocks;
    }
}

// The block's instructions counted and timed, with the watchdog's steps
// they make up.
[[gnu::always_inline]] inline void count_block(EmulatedCpu& cpu, const CodeBlock& block) {
    sim::Pc& pc = cpu.pc();
    cpu.instructions += block.instructions;
    pc.clock().advance_ns(block.time_ns);
    cpu.unstepped_instructions += block.instructions;
    while (cpu.unstepped_instructions >= instructions_per_watchdog_step) {
        cpu.unstepped_instructions -= instructions_per_watchdog_step;
        pc.watchdog().step(pc.clock().now_ns());
    }
    // A first instruction that a watch looks at pays its own extra time.
    if (!block.leading_watched) {
        // The jump after a write to CR0 belongs to the mode switch.
        if (block.leading_extra_ns && !(block.leading_queue_jump && cpu.cr0_just_written))
            pc.spend(block.leading_extra_ns);
        cpu.cr0_just_written = false;
    }
}

[[gnu::noinline]] void count_known_block(EmulatedCpu& cpu, const CodeBlock& block) {
    cpu.guarded([&] { count_block(cpu, block); });
}

[[noreturn, gnu::cold, gnu::noinline]] void execution_outside(EmulatedCpu& cpu, uint64_t address) {
    cpu.fault("execution at " + cpu.where() + " (linear " + hex(static_cast<uint32_t>(address), 8) +
              ") outside the program's segment " + hex(cpu.segment(), 4));
}

// Every check of a block: the segment check, its pages released, what it
// holds learnt, and a watch set on a block that needs a look before its
// instructions (the block then starts again with the watch in place).
[[gnu::noinline]] void check_block(EmulatedCpu& cpu, uint64_t address, uint32_t size) {
    cpu.guarded([&] {
        cpu.current_address = address;
        apply_msw_fixup(cpu);
        const uint64_t base = cpu.segment_base();
        if (address < base || address - base + size > cpu.segment_bytes().size())
            execution_outside(cpu, address);
        if (cpu.stack_page) {
            // The runner lays the search of the blocks out, and the block starts again.
            cpu.resume_at = address;
            uc_emu_stop(cpu.uc());
            return;
        }
        if (!holds_released_pages(cpu, address, size)) {
            cpu.release_pages = {address, size};
            cpu.resume_at = address;
            uc_emu_stop(cpu.uc());
            return;
        }
        const auto offset = static_cast<uint16_t>(address - base);
        CodeBlock& block = cpu.block_at(offset);
        if (!block.known) learn_block(cpu, address, size, block);
        if ((block.watch || cpu.protection_enabled) && !block.watched) {
            block.watched = true;
            ++cpu.watched_blocks;
            cpu.mark_watched(offset, size);
            uc_hook hook;
            check_uc(uc_hook_add(cpu.uc(), &hook, UC_HOOK_CODE,
                                 reinterpret_cast<void*>(on_watched_instruction), &cpu, address,
                                 address + size - 1),
                     "watch a block");
            cpu.retranslate = {address, address + size};
            cpu.resume_at = address;
            uc_emu_stop(cpu.uc());
            return;
        }
        block.counted_size = size;
        block.watch_epoch = cpu.watch_epoch();
        block.leading_watched = cpu.is_watched(offset);
        block.time_ns = uint64_t{block.instructions} * cpu.pc().board().instruction_ns;
        count_block(cpu, block);
    });
}

// Before each block of code. A block that has passed every check before,
// at the same size and with the watches as they were, passes them again:
// it lies in the segment, pages only ever go from held to released, and a
// block watched once stays watched; while the program is in real mode an
// unwatched block needs no watch.
void on_block(uc_engine*, uint64_t address, uint32_t size, void* user) {
    EmulatedCpu& cpu = *static_cast<EmulatedCpu*>(user);
    if (cpu.stopped()) return;
    const uint64_t offset = address - cpu.segment_base();
    if (offset < cpu.segment_bytes().size() && !cpu.msw_fixup_register && !cpu.stack_page) {
        const CodeBlock& block = cpu.block_at(static_cast<uint16_t>(offset));
        if (block.counted_size == size && block.watch_epoch == cpu.watch_epoch() &&
            (block.watched || !cpu.protection_enabled)) [[likely]] {
            cpu.current_address = address;
            // Most blocks pay no extra time and make no watchdog step, so
            // nothing can stop the run: no guard is needed around their count.
            if (block.leading_extra_ns == 0 &&
                cpu.unstepped_instructions + block.instructions < instructions_per_watchdog_step)
                count_block(cpu, block);
            else
                count_known_block(cpu, block);
            return;
        }
    }
    check_block(cpu, address, size);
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
    check_uc(
        uc_hook_add(cpu.uc(), &hook, UC_HOOK_BLOCK, reinterpret_cast<void*>(on_block), &cpu, 1, 0),
        "hook blocks");
    uc_hook invalid;
    check_uc(uc_hook_add(cpu.uc(), &invalid, UC_HOOK_INSN_INVALID,
                         reinterpret_cast<void*>(on_invalid_instruction), &cpu, 1, 0),
             "hook invalid instructions");
}

}  // namespace simcom
