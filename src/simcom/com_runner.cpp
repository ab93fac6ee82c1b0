#include "simcom/com_runner.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "sim/dos/dos.h"
#include "sim/session.h"
#include "simcom/emulated_cpu.h"
#include "simcom/interrupts.h"
#include "simcom/memory_bus.h"
#include "simcom/port_bus.h"
#include "simcom/processor_checks.h"

namespace simcom {

namespace {

// A .COM image fills its segment from 0100h up; DOS takes at most FF00h
// bytes, and the zero word it then puts at the top of the stack (FFFEh) lies
// over the last two of the longest image.
constexpr size_t max_com_size = 0xFF00;
constexpr uint16_t entry_offset = 0x100;
constexpr uint16_t stack_top = 0xFFFE;

// The segment as DOS leaves it: the PSP the simulated DOS made (already in
// the PC's memory), the image at 0100h, the rest as memory held it, and a
// zero word at the top of the stack, so that a RET goes to PSP:0000h.
void load_segment(EmulatedCpu& cpu, std::span<const uint8_t> image) {
    std::vector<uint8_t>& bytes = cpu.segment_bytes();
    for (uint32_t i = 0; i < bytes.size(); ++i) bytes[i] = cpu.pc().peek(cpu.segment_base() + i);
    std::copy(image.begin(), image.end(), bytes.begin() + entry_offset);
    bytes[stack_top] = 0;
    bytes[stack_top + 1] = 0;
    // From here on the PC's memory map sees these bytes where the program's
    // segment lies, as the processor does: the firmware service finds its
    // buffers there.
    cpu.pc().map_program_data(0, bytes);
}

// Registers at entry, as DOS starts a .COM program.
void set_entry_registers(EmulatedCpu& cpu) {
    const uint16_t segment = cpu.segment();
    for (int id : {UC_X86_REG_CS, UC_X86_REG_DS, UC_X86_REG_ES, UC_X86_REG_SS})
        cpu.set_reg(id, segment);
    cpu.set_reg(UC_X86_REG_FS, 0);
    cpu.set_reg(UC_X86_REG_GS, 0);
    for (int id : general_register_ids) cpu.set_reg(id, 0);
    cpu.set_reg(UC_X86_REG_ESP, stack_top);
    // IF set (interrupts on, as DOS runs programs), DF clear.
    cpu.set_reg(UC_X86_REG_EFLAGS, cpu.pc().cpu().interrupts_enabled ? 0x0202 : 0x0002);
}

}  // namespace

std::vector<uint8_t> load_com_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw sim::SessionError("cannot read program file '" + path.string() + "'");
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad()) throw sim::SessionError("cannot read program file '" + path.string() + "'");
    if (bytes.empty()) throw sim::SessionError("program file '" + path.string() + "' is empty");
    if (bytes.size() > max_com_size)
        throw sim::SessionError(
            "program file '" + path.string() + "' holds " + std::to_string(bytes.size()) +
            " bytes; a .COM program holds at most " + std::to_string(max_com_size));
    return bytes;
}

sim::RunOutcome run_com(sim::Pc& pc, std::span<const uint8_t> image) {
    ComRunCounts counts;
    return run_com(pc, image, counts);
}

sim::RunOutcome run_com(sim::Pc& pc, std::span<const uint8_t> image, ComRunCounts& counts) {
    if (image.empty() || image.size() > max_com_size)
        throw sim::SessionError("a .COM image holds 1 to " + std::to_string(max_com_size) +
                                " bytes, not " + std::to_string(image.size()));
    EmulatedCpu cpu(pc);
    load_segment(cpu, image);
    map_memory(cpu);
    hook_ports(cpu);
    hook_interrupts(cpu);
    hook_processor_checks(cpu);
    set_entry_registers(cpu);

    uc_err err = uc_emu_start(cpu.uc(), cpu.segment_base() + entry_offset, 0, 0, 0);
    while (!cpu.stopped() && cpu.resume_at) {
        const uint64_t next = *cpu.resume_at;
        cpu.resume_at.reset();
        if (cpu.command_tail_served) stop_watching_command_tail(cpu);
        if (cpu.stack_page) {
            centre_block_search(cpu, *cpu.stack_page);
            cpu.stack_page.reset();
        }
        if (cpu.release_pages) {
            release_code_pages(cpu, cpu.release_pages->first, cpu.release_pages->second);
            cpu.release_pages.reset();
        }
        if (cpu.retranslate) {
            check_uc(uc_ctl_remove_cache(cpu.uc(), cpu.retranslate->first, cpu.retranslate->second),
                     "drop a translation");
            cpu.retranslate.reset();
        }
        err = uc_emu_start(cpu.uc(), next, 0, 0, 0);
    }
    counts.instructions = cpu.instructions;
    counts.watched_blocks = cpu.watched_blocks;
    counts.undecoded_blocks = cpu.undecoded_blocks;
    if (cpu.host_error()) std::rethrow_exception(cpu.host_error());

    sim::RunOutcome outcome;
    if (cpu.stop_reason()) {
        outcome.end = cpu.stop_reason()->end;
        outcome.message = cpu.stop_reason()->message;
    } else if (err == UC_ERR_FETCH_PROT || err == UC_ERR_FETCH_UNMAPPED) {
        // Only the program's segment holds code the processor can run: the
        // emulator refuses to fetch from a device range.
        outcome.end = sim::RunEnd::fault;
        // Outside a hook the emulator's IP is the offset in CS.
        cpu.current_address = uint64_t{cpu.reg16(UC_X86_REG_CS)} * 16 + cpu.reg16(UC_X86_REG_IP);
        char linear[16];
        std::snprintf(linear, sizeof linear, "%08Xh", static_cast<unsigned>(cpu.current_address));
        outcome.message = "execution at " + cpu.where() + " (linear " + linear +
                          ") outside the program's segment";
        pc.trace().note(pc.clock().now_ns(), ("fault: " + outcome.message).c_str());
    } else {
        // The emulator stopped on its own: something the simulated PC did not see coming.
        outcome.end = sim::RunEnd::fault;
        outcome.message = "the emulated processor stopped at " + cpu.where() + ": " +
                          (err != UC_ERR_OK ? uc_strerror(err) : "without a reason");
        pc.trace().note(pc.clock().now_ns(), ("fault: " + outcome.message).c_str());
    }
    cpu.sync_interrupt_flag();
    outcome.return_code = pc.dos().return_code().value_or(0);
    return outcome;
}

}  // namespace simcom
