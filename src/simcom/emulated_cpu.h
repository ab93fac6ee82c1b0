// The emulated 386 of one run and the state its hooks share: the simulated
// PC it drives, the program's 64 KiB segment (host bytes that both the
// processor and the PC's memory map see), and how the run ended when a hook
// stopped it. The hooks are called from the emulator's C code, so nothing may
// be thrown through them: each hook runs its work through `guarded`, which
// turns a stop into the end of the emulation.
#pragma once

#include <unicorn/unicorn.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/core/run_end.h"
#include "sim/pc.h"

namespace simcom {

// The general registers by their encoding in an instruction (AX, CX, DX, BX,
// SP, BP, SI, DI), read and written in the width the instruction uses.
inline constexpr int general_register_ids[8] = {UC_X86_REG_EAX, UC_X86_REG_ECX, UC_X86_REG_EDX,
                                                UC_X86_REG_EBX, UC_X86_REG_ESP, UC_X86_REG_EBP,
                                                UC_X86_REG_ESI, UC_X86_REG_EDI};

// A block of code as the emulator translates it, learnt when it first runs.
struct CodeBlock {
    bool known = false;
    bool decoded = false;  // split into instructions that agree with the emulator's count
    bool watch = false;    // some instruction needs a look before it runs
    bool watched = false;  // a hook looks at each of its instructions
    bool leading_queue_jump = false;
    uint32_t instructions = 0;
    uint64_t leading_extra_ns = 0;  // the extra time of its first instruction
    // Once the block has run through every check: the size it had then (0
    // before), its processor time, and whether a watch looked at its first
    // instruction, as the watches stood then (`watch_epoch`). Its pages stay
    // released and its watch stays as it is, so the next run of the same
    // block needs only its count, its time and the watchdog.
    uint32_t counted_size = 0;
    uint32_t watch_epoch = 0;
    bool leading_watched = false;
    uint64_t time_ns = 0;
};

class EmulatedCpu {
  public:
    explicit EmulatedCpu(sim::Pc& pc);
    ~EmulatedCpu();
    EmulatedCpu(const EmulatedCpu&) = delete;
    EmulatedCpu& operator=(const EmulatedCpu&) = delete;

    sim::Pc& pc() { return pc_; }
    uc_engine* uc() { return uc_; }

    // The program's segment: its paragraph, its first linear address and its
    // bytes (the PSP in front, the image at 0100h).
    uint16_t segment() const { return segment_; }
    uint32_t segment_base() const { return uint32_t{segment_} * 16; }
    std::vector<uint8_t>& segment_bytes() { return segment_bytes_; }

    uint32_t reg(int id);
    void set_reg(int id, uint32_t value);
    uint16_t reg16(int id) { return static_cast<uint16_t>(reg(id)); }
    // Sets the low 16 bits of a register, leaving the upper half as it is.
    void set_reg16(int id, uint16_t value) { set_reg(id, (reg(id) & 0xFFFF0000u) | value); }
    void set_reg8_low(int id, uint8_t value) { set_reg(id, (reg(id) & 0xFFFFFF00u) | value); }
    void set_reg8_high(int id, uint8_t value) {
        set_reg(id, (reg(id) & 0xFFFF00FFu) | (uint32_t{value} << 8));
    }
    void set_carry(bool carry);
    bool interrupt_flag() { return reg(UC_X86_REG_EFLAGS) & 0x200; }
    // The interrupt flag as the simulated PC's checks see it.
    void sync_interrupt_flag() { pc_.set_interrupts_enabled(interrupt_flag()); }
    // "CS:IP" of the instruction the processor is at, for messages.
    std::string where();
    // The offset in CS of the instruction the processor is at.
    uint32_t instruction_offset();

    // ---- Ending the run -----------------------------------------------------
    bool stopped() const { return stopped_; }
    // Ends the emulation after the current instruction; the first end counts.
    void stop(sim::RunStop stop);
    [[noreturn]] void fault(const std::string& message);
    const std::optional<sim::RunStop>& stop_reason() const { return stop_; }
    // A host failure (a bug, a host file error) inside a hook, rethrown by the runner.
    std::exception_ptr host_error() const { return error_; }

    // Runs `work` unless the run has already ended; a RunStop it throws ends
    // the emulation, anything else is kept for the runner to rethrow.
    template <class Work>
    void guarded(Work&& work) {
        if (stopped()) return;
        try {
            work();
        } catch (const sim::RunStop& s) {
            stop(s);
        } catch (...) {
            error_ = std::current_exception();
            stopped_ = true;
            uc_emu_stop(uc_);
        }
    }

    // ---- Protected-mode switch, as the hooks see it -------------------------
    bool protection_enabled = false;  // CR0.PE as the program last wrote it
    bool limits_loaded_in_switch = false;
    bool cr0_just_written = false;  // the instruction looked at last wrote CR0
    // SMSW under a memory manager reads PE set; the emulator's CR0 has it
    // clear, so the destination register is patched before the next instruction.
    std::optional<int> msw_fixup_register;
    uint64_t instructions = 0;
    uint64_t watched_blocks = 0;
    uint64_t undecoded_blocks = 0;
    // Linear address of the instruction the processor is at (the emulator
    // takes and gives the 16-bit mode's PC as a linear address).
    uint64_t current_address = 0;
    // Where to go on when the emulator stopped on purpose: after a HLT the
    // timer woke, or at a block that now runs watched; and the code whose
    // translation must be dropped first.
    std::optional<uint64_t> resume_at;
    std::optional<std::pair<uint64_t, uint64_t>> retranslate;
    // The command tail's hook while it is in place; whether the program
    // has read the tail; and whether the runner is to remove the hook
    // before it goes on.
    std::optional<uc_hook> command_tail_hook;
    bool command_tail_read = false;
    bool command_tail_served = false;
    // The stores held for the hook, counted per page of the segment until
    // one page has taken enough of them to be the stack's; that page, until
    // the runner has laid the emulator's search of its blocks out for it.
    bool counting_held_stores = true;
    std::array<uint32_t, 16> held_stores{};  // per 4 KiB page
    std::optional<uint32_t> stack_page;
    // Instructions counted but not yet charged as a watchdog step.
    uint64_t unstepped_instructions = 0;
    // What is known of the block of code that starts at an offset in the segment.
    CodeBlock& block_at(uint16_t offset) { return blocks_[offset]; }
    // The bytes of the segment whose instructions a watch looks at.
    void mark_watched(uint16_t offset, uint32_t size) {
        for (uint32_t i = 0; i < size && offset + i < watched_.size(); ++i)
            watched_[offset + i] = true;
        ++watch_epoch_;
    }
    // Counts the changes to the watched bytes: a block's view of its first
    // byte holds while the count is the one it was looked up at.
    uint32_t watch_epoch() const { return watch_epoch_; }
    bool is_watched(uint16_t offset) const { return watched_[offset]; }

    // The pages of the segment code has run from (their stores are the emulator's).
    bool code_page(uint32_t page) const { return code_pages_ >> page & 1; }
    void set_code_page(uint32_t page) { code_pages_ |= 1u << page; }
    // A block on pages still to be released: the runner releases them and
    // starts the block again.
    std::optional<std::pair<uint64_t, uint32_t>> release_pages;

    // Keeps what a hook's user data points at alive as long as the emulator.
    template <class Thing>
    Thing& keep(std::unique_ptr<Thing> thing) {
        Thing& ref = *thing;
        kept_.push_back(std::shared_ptr<void>(std::move(thing)));
        return ref;
    }

  private:
    sim::Pc& pc_;
    uc_engine* uc_ = nullptr;
    uint16_t segment_;
    // Owned by the PC: its memory map keeps showing these bytes after the run.
    std::vector<uint8_t>& segment_bytes_;
    bool stopped_ = false;
    std::optional<sim::RunStop> stop_;
    std::exception_ptr error_;
    std::vector<std::shared_ptr<void>> kept_;
    std::vector<CodeBlock> blocks_ = std::vector<CodeBlock>(0x10000);
    std::vector<bool> watched_ = std::vector<bool>(0x10000);
    uint32_t watch_epoch_ = 0;
    uint32_t code_pages_ = 0;
};

// Throws std::runtime_error with the emulator's text when `err` is an error.
void check_uc(uc_err err, const char* what);

}  // namespace simcom
