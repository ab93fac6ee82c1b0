// The light machine's state, its reset and the harness's side of it.
#include "light/light_machine.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "kovrom/driver/program.h"
#include "kovrom/run/run_state.h"
#include "light/light_state.h"

namespace light {
namespace detail {

State state;
uint8_t memory[memory_size];

// The text is formatted into the state, not a local buffer, because it must outlive the throw:
// outcome_of hands out a pointer to it. Text too long for the buffer is cut off.
void fault(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(state.reason, sizeof state.reason, format, arguments);
    va_end(arguments);
    throw Stop{End::fault};
}

}  // namespace detail

using namespace detail;

static_assert(run_state_offset + sizeof(kovrom::RunState) <= 0x10000,
              "the run state must fit the program's 64 KiB segment");

namespace {

// PSP:80h holds the tail's length, the tail, then CR.
void build_psp(std::string_view tail) {
    const uint32_t psp = linear(program_segment, 0);
    memory[psp] = 0xCD;  // INT 20h, as DOS leaves it
    memory[psp + 1] = 0x20;
    // With 126 bytes the CR lands at 81h + 7Eh = FFh, the last byte of the PSP.
    const size_t length = std::min<size_t>(tail.size(), 126);
    memory[psp + 0x80] = static_cast<uint8_t>(length);
    if (length) std::memcpy(memory + psp + 0x81, tail.data(), length);
    memory[psp + 0x81 + length] = 0x0D;
    // These writes go straight to the array, so the bank is marked by hand; otherwise the next
    // reset could leave an old tail behind.
    state.dirty_banks |= 1u << (psp >> bank_shift);
}

}  // namespace

void reset(const Config& config) {
    for (uint32_t bank = 0; bank <= (memory_size - 1) >> bank_shift; ++bank) {
        if (!(state.dirty_banks & (1u << bank))) continue;
        const uint32_t first = bank << bank_shift;
        const uint32_t end = std::min<uint32_t>(first + (1u << bank_shift), memory_size);
        std::memset(memory + first, first == shadow_base ? 0xFF : 0x00, end - first);
    }
    state.dirty_banks = 0;
    static bool shadow_erased = false;
    if (!shadow_erased) std::memset(memory + shadow_base, 0xFF, 0x10000);
    shadow_erased = true;

    kovrom::reset_run_state();
    state.run_bytes = reinterpret_cast<uint8_t*>(&kovrom::run);
    state.run_base = linear(program_segment, run_state_offset);
    state.run_size = sizeof(kovrom::RunState);
    state.shadow_first = state.shadow_end = 0;
    state.limits_loaded = false;
    state.interrupts_enabled = true;
    state.steps = 0;
    state.step_budget = config.step_budget;
    state.ports = Ports{};
    state.high = HighMemory{};
    state.service = nullptr;
    state.service_context = nullptr;
    state.console.clear();
    state.keys.assign(config.keys);
    state.next_key = 0;
    state.oem_number = config.oem_number;
    state.video_mode = 3;
    state.cursor_row = state.cursor_column = 0;
    state.return_code = 0;
    state.program_paragraphs = memory_top - program_segment;
    for (File& file : state.files) {
        file.name.clear();
        file.bytes.clear();
    }
    state.handles.fill(Handle{});
    state.blocks.fill(Block{});
    state.reason[0] = 0;
    build_psp(config.tail);
    set_vector(0x1B, dos_ctrl_break_vector);
    set_vector(0x23, dos_ctrl_c_vector);
}

Outcome outcome_of(const Stop& stop) {
    Outcome outcome;
    outcome.end = stop.end;
    outcome.return_code = state.return_code;
    outcome.reason = stop.end == End::fault    ? state.reason
                     : stop.end == End::budget ? "the step budget ran out"
                     : stop.end == End::reset  ? "the machine was reset"
                                               : "";
    return outcome;
}

Outcome run_utility() {
    // Does not reset anything itself, so a second call without reset would start from what the
    // first one left.
    return run([] { kovrom::program_main(); });
}

void set_ports(const Ports& ports) {
    state.ports = ports;
}

void set_high_memory(const HighMemory& memory) {
    state.high = memory;
}

void set_service(Service service, void* context) {
    state.service = service;
    state.service_context = context;
}

uint8_t* shadow() {
    // Writes through the returned pointer are not seen here, so the bank is marked in advance.
    // After a reset, ask for the pointer again instead of reusing the old one, or the new contents
    // may not be erased.
    state.dirty_banks |= 1u << (shadow_base >> bank_shift);
    return memory + shadow_base;
}

void set_shadow_writable(uint16_t first, uint32_t end) {
    state.shadow_first = first;
    // The end is exclusive and wider than 16 bits, so 10000h can include the last byte, FFFFh.
    state.shadow_end = std::min<uint32_t>(end, 0x10000);
}

uint8_t read8(uint32_t address) {
    return address < memory_size ? load(address) : 0xFF;
}

void write8(uint32_t address, uint8_t value) {
    if (address < memory_size) store(address, value);
}

namespace {

// A stretch the harness may copy in one go: plain memory, clear of the run
// state and of the shadow's guard.
bool plain_memory(uint32_t address, uint32_t count) {
    // Each test below accepts a stretch that ends at or before a special range or starts at or
    // after its end; a single shared byte rejects it.
    const uint32_t end = address + count;
    return end <= memory_size &&
           (end <= state.run_base || address >= state.run_base + state.run_size) &&
           (end <= shadow_base || address >= shadow_base + 0x10000);
}

void mark_dirty(uint32_t address, uint32_t count) {
    // Needs a count above 0, which copy_in checks, because the last byte is address + count - 1.
    // Four bytes at 1FFFEh mark banks 1 and 2.
    for (uint32_t bank = address >> bank_shift; bank <= (address + count - 1) >> bank_shift; ++bank)
        state.dirty_banks |= 1u << bank;
}

}  // namespace

void copy_in(uint32_t address, const void* source, uint32_t count) {
    const auto* in = static_cast<const uint8_t*>(source);
    if (count && plain_memory(address, count)) {
        std::memcpy(memory + address, in, count);
        mark_dirty(address, count);
        return;
    }
    // Byte by byte, each address gets its own treatment: guarded shadow bytes stay as they are and
    // bytes past the end of memory are dropped.
    for (uint32_t i = 0; i < count; ++i) write8(address + i, in[i]);
}

void copy_out(uint32_t address, void* destination, uint32_t count) {
    auto* out = static_cast<uint8_t*>(destination);
    if (count && plain_memory(address, count)) {
        std::memcpy(out, memory + address, count);
        return;
    }
    // Addresses past the end of memory give FFh here.
    for (uint32_t i = 0; i < count; ++i) out[i] = read8(address + i);
}

std::string_view console() {
    // A view of the live text: a later print or reset can invalidate it, so copy what must last.
    return state.console;
}

uint8_t video_mode() {
    return state.video_mode;
}

uint64_t steps() {
    return state.steps;
}

}  // namespace light
