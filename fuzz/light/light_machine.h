// A light binding of the utility's machine interface (kovrom/machine.h)
// over plain host state, for harnesses that call the core thousands of
// times a second. It links the core only: no simulated PC, bus, clock, drive
// folder or report. What the machine is:
//
// - Real-mode memory: 1 MiB plus the HMA (linear FFFF:FFFF = 10FFEFh), as a
//   machine with the A20 gate open gives it; far addresses never wrap. It
//   starts as zeros; only the 64 KiB banks a run wrote are cleared again.
// - F000h: the firmware shadow, all ones after reset; the harness fills it
//   (shadow()); program writes are dropped except inside the range marked
//   writable (a firmware's parameter area).
// - The program's segment is program_segment (CS = DS = SS = PSP); the core's
//   run state is seen at DS:run_state_offset, where the simulator's binding
//   also puts it, so a service reaching DS:ESI reads and writes the core's
//   own transfer buffer.
// - Physical memory: the same bytes below 10FFF0h; above, the harness's
//   device if it installed one (a flash ROM window), else all ones; an
//   offset above FFFFh before load_data_segment_limits exceeds the 64 KiB
//   DS limit and stops the run.
// - Ports: all ones on read, writes dropped, unless a handler is installed.
// - DOS: in-memory files (names compared without case, no path parsing),
//   handles 5..19, console bytes, a key queue (none left ends the run), the
//   OEM number, the program's block (PSP..A000h at start), up to four
//   allocated blocks above it, the PSP with the command tail, terminate;
//   the interrupt vectors in the table at 0000:0000 (AH=35h, 25h), with
//   DOS's own in 1Bh and 23h at start. No key breaks a call, and the
//   program's break handler (program_segment:0100h) never runs.
// - Video BIOS: mode and cursor; processor: MSW 0, interrupt flag, halt
//   ends the run.
// - The firmware service: a hook called by service_port_write with the
//   register image; without one the write is a plain 16-bit port write.
//
// Every machine call counts one step; past the budget the run stops. The
// faults the hardware would not survive (a block copy past the end of its
// 64 KiB segment, data_offset outside the run state, a pseudo-descriptor
// outside it, a flat access past the DS limit) stop the run with a reason.
// Runs end by a host exception (light::Stop) that run() catches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "kovrom/machine.h"

namespace light {

inline constexpr uint32_t memory_size = 0x10FFF0;
inline constexpr uint16_t program_segment = 0x0800;
inline constexpr uint16_t run_state_offset = 0x1000;
inline constexpr uint16_t memory_top = 0xA000;  // first paragraph above conventional memory
inline constexpr uint32_t shadow_base = 0xF0000;
// INT 1Bh and INT 23h as DOS leaves them for a program (segment:offset).
inline constexpr uint32_t dos_ctrl_break_vector = 0x00700190;
inline constexpr uint32_t dos_ctrl_c_vector = 0x05D20C5E;

enum class End {
    returned,  // the body returned (no stop)
    exit,      // AH=4Ch
    halt,      // HLT
    no_key,    // AH=08h with the key queue empty
    budget,    // the step budget ran out
    fault,     // the machine would not survive what the core did
    reset,     // a harness's device reset the machine (thrown as Stop by it)
};

struct Outcome {
    End end = End::returned;
    uint8_t return_code = 0;  // AH=4Ch's AL
    const char* reason = "";  // for a fault: what happened (valid until the next reset)
};

// The harness's port device: called for every in/out (width 1, 2 or 4).
struct Ports {
    uint32_t (*read)(void* context, uint16_t port, unsigned width) = nullptr;
    void (*write)(void* context, uint16_t port, uint32_t value, unsigned width) = nullptr;
    void* context = nullptr;
};

// The firmware's flash service: sees the registers of the port write (AX the
// word written, DX the port, DS = program_segment) and leaves its answer in
// them. It reaches memory through read8/write8/copy_in/copy_out.
using Service = void (*)(void* context, kovrom::machine::ServiceRegisters& registers);

// Physical memory from memory_size up (the flash ROM window at the top of
// 4 GiB): one call per byte.
struct HighMemory {
    uint8_t (*read)(void* context, uint32_t address) = nullptr;
    void (*write)(void* context, uint32_t address, uint8_t value) = nullptr;
    void* context = nullptr;
};

struct Config {
    // The bytes at PSP:81h as COMMAND.COM leaves them (a leading blank
    // included), at most 126; the length byte and the CR are added.
    std::string_view tail = {};
    std::string_view keys = {};  // AH=08h answers, in order
    uint8_t oem_number = 0xFF;
    uint64_t step_budget = 20'000'000;
};

// A fresh machine: memory written since the last reset cleared, F000h all
// ones and read-only, no files, handlers, high memory, service or keys, the run state
// rebuilt from its initial values, the PSP built from `config`.
void reset(const Config& config = {});

// Runs `body` (the core's code) until it returns or the machine stops it
// (defined at the end of this header).
template <class Body>
Outcome run(Body&& body);
Outcome run_utility();  // kovrom::program_main() from a fresh run state

// ---- what the harness sets up and reads back --------------------------------
void set_ports(const Ports& ports);
void set_service(Service service, void* context);
void set_high_memory(const HighMemory& memory);
// The 64 KiB of F000h, for the harness to fill before the run.
uint8_t* shadow();
// F000h offsets [first, end) take the program's writes.
void set_shadow_writable(uint16_t first, uint32_t end);

// Linear addresses below memory_size, run state window included.
uint8_t read8(uint32_t linear);
void write8(uint32_t linear, uint8_t value);  // memory as the program sees it (F000h guarded)
void copy_in(uint32_t linear, const void* source, uint32_t count);
void copy_out(uint32_t linear, void* destination, uint32_t count);
inline uint32_t linear(uint16_t segment, uint16_t offset) {
    return uint32_t{segment} * 16 + offset;
}

void put_file(std::string_view name, const uint8_t* bytes, size_t count);
const std::vector<uint8_t>* file(std::string_view name);  // nullptr when absent
unsigned files_open();
std::string_view console();       // every byte printed through DOS
uint32_t vector(uint8_t number);  // segment:offset, from the table at 0000:0000
uint8_t video_mode();
uint64_t steps();  // machine calls since reset

// ---- inside the binding --------------------------------------------------
// What ends a run from inside a machine call; the core never catches it.
struct Stop {
    End end;
};
Outcome outcome_of(const Stop& stop);

template <class Body>
Outcome run(Body&& body) {
    try {
        body();
    } catch (const Stop& stop) {
        return outcome_of(stop);
    }
    return Outcome{};
}

}  // namespace light
