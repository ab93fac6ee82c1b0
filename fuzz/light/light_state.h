// The light machine's state, shared by the files that implement its calls.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "light/light_machine.h"

namespace light::detail {

inline constexpr unsigned bank_shift = 16;  // memory is cleared per 64 KiB bank
inline constexpr unsigned first_handle = 5;
inline constexpr unsigned handle_count = 20;
inline constexpr unsigned file_slots = 8;
inline constexpr unsigned block_slots = 4;

struct File {
    std::string name;  // upper case; empty = free slot
    std::vector<uint8_t> bytes;
};

struct Handle {
    File* file = nullptr;  // nullptr = closed
    uint8_t access = 0;    // 0 read, 1 write, 2 both
    uint32_t position = 0;
};

struct Block {
    uint16_t segment = 0;  // 0 = free slot
    uint16_t paragraphs = 0;
};

struct State {
    uint8_t* run_bytes = nullptr;  // the core's run state, seen at run_base
    uint32_t run_base = 0;
    uint32_t run_size = 0;
    uint32_t dirty_banks = 0;
    uint32_t shadow_first = 0, shadow_end = 0;
    bool limits_loaded = false;
    bool interrupts_enabled = true;
    uint64_t steps = 0, step_budget = 0;
    Ports ports;
    HighMemory high;
    Service service = nullptr;
    void* service_context = nullptr;
    std::string console, keys;
    size_t next_key = 0;
    uint8_t oem_number = 0xFF;
    uint8_t video_mode = 3, cursor_row = 0, cursor_column = 0;
    uint8_t return_code = 0;
    uint16_t program_paragraphs = 0;
    std::array<File, file_slots> files;
    std::array<Handle, handle_count> handles;
    std::array<Block, block_slots> blocks;
    char reason[160] = {};
};

extern State state;
extern uint8_t memory[memory_size];

// One machine call: past the budget the run stops.
inline void step() {
    if (++state.steps > state.step_budget) throw Stop{End::budget};
}

[[noreturn]] void fault(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline uint8_t load(uint32_t linear) {
    if (linear - state.run_base < state.run_size) return state.run_bytes[linear - state.run_base];
    return memory[linear];
}

// Physical addresses from memory_size up.
inline uint8_t high_load(uint32_t address) {
    return state.high.read ? state.high.read(state.high.context, address) : 0xFF;
}

inline void high_store(uint32_t address, uint8_t value) {
    if (state.high.write) state.high.write(state.high.context, address, value);
}

inline void store(uint32_t linear, uint8_t value) {
    if (linear - state.run_base < state.run_size) {
        state.run_bytes[linear - state.run_base] = value;
        return;
    }
    if (linear - shadow_base < 0x10000 &&
        !(linear - shadow_base >= state.shadow_first && linear - shadow_base < state.shadow_end))
        return;  // the shadow is write-protected
    state.dirty_banks |= 1u << (linear >> bank_shift);
    memory[linear] = value;
}

// The interrupt table at 0000:0000: offset, then segment.
inline uint32_t get_vector(uint8_t number) {
    const uint32_t at = uint32_t{number} * 4;
    return uint32_t{load(at + 2)} << 16 | uint32_t{load(at + 3)} << 24 | load(at) |
           uint32_t{load(at + 1)} << 8;
}

inline void set_vector(uint8_t number, uint32_t handler) {
    const uint32_t at = uint32_t{number} * 4;
    for (uint32_t i = 0; i < 2; ++i) {
        store(at + i, static_cast<uint8_t>(handler >> (8 * i)));
        store(at + 2 + i, static_cast<uint8_t>(handler >> (16 + 8 * i)));
    }
}

}  // namespace light::detail
