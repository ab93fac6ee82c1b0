// Results of the simulated INT 21h calls, as the caller sees them in the
// carry flag and AX, and the DOS error codes the simulated DOS returns.
#pragma once

#include <cstdint>

namespace sim {

// Carry clear = ok; value = AX: a handle, a byte count, a segment, or the DOS
// error code when the carry is set.
struct DosResult {
    bool ok;
    uint16_t value;

    static constexpr DosResult success(uint16_t value) { return {true, value}; }
    static constexpr DosResult error(uint16_t code) { return {false, code}; }
};

// AH=42h leaves the new position in DX:AX.
struct SeekResult {
    bool ok;
    uint16_t error;     // the DOS error code when !ok
    uint32_t position;  // DX:AX when ok
};

// AH=48h and AH=4Ah also report in BX the largest block that would fit.
struct MemoryResult {
    bool ok;
    uint16_t value;    // segment (48h), 0 (4Ah), or the error code
    uint16_t largest;  // BX on error 8: paragraphs available
};

// The DOS error codes the model returns (the values DOS defines).
namespace dos_error {
inline constexpr uint16_t invalid_function = 1;
inline constexpr uint16_t file_not_found = 2;
inline constexpr uint16_t path_not_found = 3;
inline constexpr uint16_t too_many_open_files = 4;
inline constexpr uint16_t access_denied = 5;
inline constexpr uint16_t invalid_handle = 6;
inline constexpr uint16_t insufficient_memory = 8;
inline constexpr uint16_t invalid_block = 9;
inline constexpr uint16_t invalid_access_code = 12;
inline constexpr uint16_t read_fault = 30;
inline constexpr uint16_t write_fault = 29;
}  // namespace dos_error

}  // namespace sim
