// INT 21h: the functions a .COM program of this kind calls, answered by the
// simulated DOS. Buffers and names are read and written where DS:DX points,
// through the PC's memory without bus cycles, as DOS itself copies them.
#include <cstdio>
#include <string>
#include <vector>

#include "sim/dos/dos.h"
#include "simcom/interrupts.h"
#include "simcom/program_interrupts.h"

namespace simcom {

namespace {

// DOS takes a path of at most 128 bytes with its terminating zero.
constexpr unsigned path_limit = 128;

uint32_t linear(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} * 16 + offset;
}

// Bytes at DS:DX onward; the offset wraps inside the segment as DOS's own
// 16-bit pointer does.
std::vector<uint8_t> read_at_ds_dx(EmulatedCpu& cpu, uint32_t count) {
    const uint16_t ds = cpu.reg16(UC_X86_REG_DS);
    const uint16_t dx = cpu.reg16(UC_X86_REG_DX);
    std::vector<uint8_t> bytes(count);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = cpu.pc().peek(linear(ds, static_cast<uint16_t>(dx + i)));
    return bytes;
}

void write_at(EmulatedCpu& cpu, uint16_t segment, uint16_t offset, const uint8_t* bytes,
              uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        cpu.pc().poke(linear(segment, static_cast<uint16_t>(offset + i)), bytes[i]);
}

// The ASCIIZ name at DS:DX; a name with no zero within DOS's path limit is
// passed on whole, and the DOS model refuses it as it refuses any bad name.
std::string name_at_ds_dx(EmulatedCpu& cpu) {
    const std::vector<uint8_t> bytes = read_at_ds_dx(cpu, path_limit);
    std::string name;
    for (uint8_t b : bytes) {
        if (b == 0) break;
        name += static_cast<char>(b);
    }
    return name;
}

// Carry and AX as DOS leaves them.
void finish(EmulatedCpu& cpu, bool ok, uint16_t ax) {
    cpu.set_reg16(UC_X86_REG_EAX, ax);
    cpu.set_carry(!ok);
}
void finish(EmulatedCpu& cpu, sim::DosResult r) {
    finish(cpu, r.ok, r.value);
}

void memory_result(EmulatedCpu& cpu, sim::MemoryResult r, bool segment_in_ax) {
    if (r.ok) {
        if (segment_in_ax) cpu.set_reg16(UC_X86_REG_EAX, r.value);
        cpu.set_carry(false);
        return;
    }
    finish(cpu, false, r.value);
    if (r.value == sim::dos_error::insufficient_memory) cpu.set_reg16(UC_X86_REG_EBX, r.largest);
}

}  // namespace

// A handler of the program's that must run first (INT 1Bh for a Ctrl-Break
// pressed by now, INT 23h for a break DOS sensed) is raised to return to the
// INT 21h instruction, so that the call is made again once it returns.
void dos_call(EmulatedCpu& cpu) {
    sim::Pc& pc = cpu.pc();
    const uint32_t eax = cpu.reg(UC_X86_REG_EAX);
    const uint8_t ah = static_cast<uint8_t>(eax >> 8);
    pc.spend(sim::dos_call_ns(ah));
    if (take_pressed_keys(cpu)) return;
    sim::Dos& dos = pc.dos();
    const uint8_t al = static_cast<uint8_t>(eax);
    const uint16_t bx = cpu.reg16(UC_X86_REG_EBX);
    const uint16_t cx = cpu.reg16(UC_X86_REG_ECX);
    const uint16_t dx = cpu.reg16(UC_X86_REG_EDX);
    if (const std::optional<sim::FarPointer> handler = dos.break_check(ah)) {
        raise_into_program(cpu, *handler);
        return;
    }
    switch (ah) {
        case 0x02:
            dos.print_char(static_cast<uint8_t>(dx));
            cpu.set_reg8_low(UC_X86_REG_EAX, static_cast<uint8_t>(dx));
            return;
        case 0x08: {
            const sim::Dos::KeyInput input = dos.read_key();
            if (input.key)
                cpu.set_reg8_low(UC_X86_REG_EAX, *input.key);
            else
                raise_into_program(cpu, input.handler);
            return;
        }
        case 0x09: {
            // The model stops at the "$" or faults when none comes within 64 KiB.
            std::vector<uint8_t> text = read_at_ds_dx(cpu, 0x10000);
            dos.print_string(reinterpret_cast<const char*>(text.data()));
            cpu.set_reg8_low(UC_X86_REG_EAX, '$');
            return;
        }
        case 0x25:
            dos.set_vector(al, sim::FarPointer{cpu.reg16(UC_X86_REG_DS), dx});
            return;
        case 0x33:
            // 00h reads BREAK into DL, 01h sets it from DL.
            if (al == 0x00) {
                cpu.set_reg8_low(UC_X86_REG_EDX, dos.break_on() ? 1 : 0);
                return;
            }
            if (al == 0x01) {
                dos.set_break_on((dx & 0xFF) != 0);
                return;
            }
            break;
        case 0x35: {
            const sim::FarPointer handler = dos.vector(al);
            cpu.set_reg(UC_X86_REG_ES, handler.segment);
            cpu.set_reg16(UC_X86_REG_EBX, handler.offset);
            return;
        }
        case 0x30: {
            const sim::DosVersion v = dos.version();
            cpu.set_reg16(UC_X86_REG_EAX, static_cast<uint16_t>(v.major | (v.minor << 8)));
            cpu.set_reg16(UC_X86_REG_EBX, static_cast<uint16_t>(v.oem << 8));
            cpu.set_reg16(UC_X86_REG_ECX, 0);
            return;
        }
        case 0x3C:
            finish(cpu, dos.create(name_at_ds_dx(cpu)));
            return;
        case 0x3D:
            finish(cpu, dos.open(name_at_ds_dx(cpu), al));
            return;
        case 0x3E:
            finish(cpu, dos.close(bx));
            return;
        case 0x3F: {
            std::vector<uint8_t> bytes(cx);
            const sim::DosResult r = dos.read(bx, bytes.data(), cx);
            if (r.ok) write_at(cpu, cpu.reg16(UC_X86_REG_DS), dx, bytes.data(), r.value);
            finish(cpu, r);
            return;
        }
        case 0x40: {
            const std::vector<uint8_t> bytes = read_at_ds_dx(cpu, cx);
            finish(cpu, dos.write(bx, bytes.data(), cx));
            return;
        }
        case 0x42: {
            const auto offset = static_cast<int32_t>((uint32_t{cx} << 16) | dx);
            const sim::SeekResult r = dos.seek(bx, al, offset);
            if (!r.ok) {
                finish(cpu, false, r.error);
                return;
            }
            cpu.set_reg16(UC_X86_REG_EDX, static_cast<uint16_t>(r.position >> 16));
            finish(cpu, true, static_cast<uint16_t>(r.position));
            return;
        }
        case 0x48:
            memory_result(cpu, dos.allocate(bx), true);
            return;
        case 0x49:
            finish(cpu, dos.free_block(cpu.reg16(UC_X86_REG_ES)));
            return;
        case 0x4A:
            memory_result(cpu, dos.resize_block(cpu.reg16(UC_X86_REG_ES), bx), false);
            return;
        case 0x4C:
            dos.terminate(al);
            throw sim::RunStop{sim::RunEnd::exit, ""};
        default:
            break;
    }
    char text[96];
    if (ah == 0x33)
        std::snprintf(text, sizeof text, "INT 21h function AH=33h AL=%02Xh at %s is not modelled",
                      static_cast<unsigned>(al), cpu.where().c_str());
    else
        std::snprintf(text, sizeof text, "INT 21h function AH=%02Xh at %s is not modelled",
                      static_cast<unsigned>(ah), cpu.where().c_str());
    cpu.fault(text);
}

}  // namespace simcom
