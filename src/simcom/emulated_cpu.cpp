/*
 * Gives the hooks and the runner access to the emulator's registers and one way to end a run.
 * `fault` notes the message in the trace and throws a RunStop; `guarded` catches it and hands it
 * to `stop`, which keeps the reason for the runner and halts the emulator. Messages take their
 * position from `current_address`, so that must be up to date first.
 */
#include "simcom/emulated_cpu.h"

#include <cstdio>
#include <stdexcept>

namespace simcom {

void check_uc(uc_err err, const char* what) {
    if (err != UC_ERR_OK)
        throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(err));
}

EmulatedCpu::EmulatedCpu(sim::Pc& pc)
    : pc_(pc),
      segment_(pc.program_segment()),
      segment_bytes_(pc.own(std::make_unique<std::vector<uint8_t>>(0x10000))) {
    check_uc(uc_open(UC_ARCH_X86, UC_MODE_16, &uc_), "open");
}

EmulatedCpu::~EmulatedCpu() {
    if (uc_) uc_close(uc_);
}

uint32_t EmulatedCpu::reg(int id) {
    // Zeroed first because the emulator writes only the register's own width, two bytes for a
    // segment register.
    uint64_t value = 0;
    uc_reg_read(uc_, id, &value);
    return static_cast<uint32_t>(value);
}

void EmulatedCpu::set_reg(int id, uint32_t value) {
    uint64_t v = value;
    uc_reg_write(uc_, id, &v);
}

void EmulatedCpu::set_carry(bool carry) {
    const uint32_t flags = reg(UC_X86_REG_EFLAGS);
    set_reg(UC_X86_REG_EFLAGS, carry ? flags | 1u : flags & ~1u);
}

uint32_t EmulatedCpu::instruction_offset() {
    // With CS=1234h, linear address 12440h gives offset 0100h.
    return static_cast<uint32_t>(current_address - uint64_t{reg16(UC_X86_REG_CS)} * 16);
}

std::string EmulatedCpu::where() {
    char text[32];
    std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(reg16(UC_X86_REG_CS)),
                  static_cast<unsigned>(instruction_offset() & 0xFFFF));
    return text;
}

void EmulatedCpu::stop(sim::RunStop stop) {
    if (stopped()) return;
    stop_ = std::move(stop);
    stopped_ = true;
    uc_emu_stop(uc_);
}

void EmulatedCpu::fault(const std::string& message) {
    pc_.trace().note(pc_.clock().now_ns(), ("fault: " + message).c_str());
    throw sim::RunStop{sim::RunEnd::fault, message};
}

}  // namespace simcom
