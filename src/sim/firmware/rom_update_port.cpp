/*
 * Emulates a firmware flash service that is called by writing a command word to a port. port_write
 * recognizes a call in one of two forms, a parameter area in F000 or a register image, reduces
 * both to the same Arguments, lets perform run the function on the flash array, and stores the
 * Results back the way they came. In area mode the open command, through port_write or io_write,
 * must come before other calls are taken. perform counts calls by function before dispatching, and
 * the faults tied to the Nth call rely on those counts.
 */
#include "sim/firmware/rom_update_port.h"

#include <cstring>

#include "sim/firmware/firmware_shadow.h"

namespace sim {
namespace {

constexpr uint8_t service_command = 0x88;
constexpr uint16_t open_area_command = 0x008B;
constexpr uint32_t reversed_signature = 0x24525550;  // '$' 'R' 'U' 'P', high byte first
constexpr uint32_t erase_unit = 0x1000;
constexpr uint32_t largest_transfer = 0x2000;

enum Function : uint8_t {
    fn_get_info = 0,
    fn_erase = 1,
    fn_write = 2,
    fn_read = 3,
    fn_check_buffer = 4,
    fn_close = 7,
};

}  // namespace

bool answers_function(uint8_t function) {
    switch (function) {
        case fn_get_info:
        case fn_erase:
        case fn_write:
        case fn_read:
        case fn_check_buffer:
        case fn_close:
            return true;
    }
    return false;
}

namespace {

uint32_t dword_at(ServiceMemory& memory, uint32_t physical) {
    uint32_t value = 0;
    for (unsigned i = 0; i < 4; ++i) value |= uint32_t{memory.peek(physical + i)} << (8 * i);
    return value;
}

void store_dword(ServiceMemory& memory, uint32_t physical, uint32_t value) {
    for (unsigned i = 0; i < 4; ++i)
        memory.poke(physical + i, static_cast<uint8_t>(value >> (8 * i)));
}

// The physical start of the caller's window, when `length` bytes from
// DS:ESI stay inside its segment.
std::optional<uint32_t> window(ServiceMemory& memory, uint32_t esi, uint32_t length) {
    // ESI F000h with 1000h bytes ends exactly at the segment's end and passes; F001h does not.
    if (esi > 0xFFFF || esi + length > 0x10000) return std::nullopt;
    return uint32_t{memory.program_segment()} * 16 + esi;
}

// The flash array index of a top_distance range, when the range lies inside
// the part (and, for erase and write, on whole 4 KiB units).
std::optional<size_t> flash_range(ServiceMemory& memory, uint32_t top_distance, uint32_t length,
                                  bool units) {
    const size_t size = memory.flash().size();
    // Ranges are named by their distance from the top: in a 40000h-byte part, distance 2000h and
    // length 1000h give index 3E000h and end at 3F000h. A length above the distance would run past
    // the part's end.
    if (length == 0 || length > largest_transfer || top_distance > size || length > top_distance)
        return std::nullopt;
    if (units && (top_distance % erase_unit != 0 || length % erase_unit != 0)) return std::nullopt;
    return size - top_distance;
}

}  // namespace

uint16_t RomUpdatePort::area_offset() const {
    return static_cast<uint16_t>(*profile_.hts_offset + 4);
}

bool RomUpdatePort::port_write(ServiceMemory& memory, ServiceRegisters& registers) {
    if (profile_.mode == ServiceMode::none || profile_.faults.silent) return false;
    if (static_cast<uint16_t>(registers.edx) != profile_.port) return false;
    const auto ax = static_cast<uint16_t>(registers.eax);

    if (profile_.mode == ServiceMode::parameter_area) {
        if (!profile_.hts_offset) return false;
        if (ax == open_area_command) return open_area();
        // Until the open command has been taken, or when BX does not point at the area, the write
        // is left unclaimed and nothing is recorded.
        if ((ax & 0xFF) != service_command || !area_open_ ||
            static_cast<uint16_t>(registers.ebx) != area_offset())
            return false;
        const uint32_t area = FirmwareShadow::base + area_offset();
        // The area holds the function at +0, then ESI, EDI and ECX as dwords at +1, +5 and +9, 13
        // bytes in all.
        const Arguments call{memory.peek(area), dword_at(memory, area + 1),
                             dword_at(memory, area + 5), dword_at(memory, area + 9)};
        const Results results = perform(memory, call);
        calls_.push_back({ax, call.edi, call.ecx, results.status});
        // The answer reuses the area: the status's low byte replaces the function, and the sizes,
        // when there are any, replace ESI and EDI, so the caller must fill these in again before
        // the next call.
        memory.poke(area, static_cast<uint8_t>(results.status));
        if (results.sizes) {
            store_dword(memory, area + 1, results.boot_block_size);
            store_dword(memory, area + 5, results.nvram_size);
        }
        return true;
    }

    // Register image: without the signature in EBX the write is not ours.
    if ((ax & 0xFF) != service_command || registers.ebx != reversed_signature) return false;
    const Arguments call{static_cast<uint8_t>(ax >> 8), registers.esi, registers.edi,
                         registers.ecx};
    const Results results = perform(memory, call);
    calls_.push_back({ax, call.edi, call.ecx, results.status});
    // Only AX carries the status: EAX 12340188h with status 0 becomes 12340000h.
    registers.eax = (registers.eax & 0xFFFF0000u) | results.status;
    if (results.sizes) {
        registers.ebx = results.boot_block_size;
        registers.ecx = results.nvram_size;
    }
    return true;
}

bool RomUpdatePort::open_area() {
    if (profile_.mode != ServiceMode::parameter_area || !profile_.hts_offset ||
        profile_.faults.silent)
        return false;
    area_open_ = true;
    calls_.push_back({open_area_command, 0, 0, 0});
    return true;
}

// The word 008Bh, written at once or as 8Bh to the port and 00h to the port
// plus one.
void RomUpdatePort::io_write(uint16_t port, uint32_t value, unsigned width) {
    if (width == 2 && port == profile_.port && value == open_area_command) {
        open_area();
    } else if (width == 1 && port == profile_.port) {
        // Any other byte to the port clears the flag, so 00h to the next port opens the area only
        // when 8Bh was the last single byte written to this one.
        open_low_byte_seen_ = value == (open_area_command & 0xFF);
    } else if (width == 1 && port == profile_.port + 1u && open_low_byte_seen_) {
        open_low_byte_seen_ = false;
        if (value == 0) open_area();
    }
}

bool RomUpdatePort::forced_failure(uint8_t function) {
    // Counted before any check, so failed calls advance the count too. A fault for function 2,
    // call 3 fails the third write and no other.
    const unsigned n = ++calls_by_function_[function];
    for (const ServiceFaults::NthCall& fault : profile_.faults.failing_calls)
        if (fault.function == function && fault.call == n) return true;
    return false;
}

RomUpdatePort::Results RomUpdatePort::perform(ServiceMemory& memory, const Arguments& call) {
    if (forced_failure(call.function)) return {};
    switch (call.function) {
        case fn_get_info:
            return get_info(memory, call);
        case fn_erase:
            return erase(memory, call);
        case fn_write:
            return write(memory, call);
        case fn_read:
            return read(memory, call);
        case fn_check_buffer:
            return check_buffer(memory, call);
        case fn_close:
            return Results{0};
        default:
            return Results{unknown_function};
    }
}

RomUpdatePort::Results RomUpdatePort::get_info(ServiceMemory& memory, const Arguments& call) {
    if (profile_.faults.info_fails) return {};
    const std::string& name = profile_.part_name;
    // Room is checked for the name and its closing zero together, so a window too short gets no
    // partial name.
    const auto at = window(memory, call.esi, static_cast<uint32_t>(name.size() + 1));
    if (!at) return {};
    for (size_t i = 0; i < name.size(); ++i) memory.poke(*at + static_cast<uint32_t>(i), name[i]);
    memory.poke(*at + static_cast<uint32_t>(name.size()), 0);
    return Results{0, profile_.boot_block_size, profile_.nvram_size, true};
}

RomUpdatePort::Results RomUpdatePort::erase(ServiceMemory& memory, const Arguments& call) {
    const auto first = flash_range(memory, call.edi, call.ecx, true);
    if (!first) return {};
    const std::span<uint8_t> flash = memory.flash();
    std::memset(flash.data() + *first, 0xFF, call.ecx);
    return Results{0};
}

RomUpdatePort::Results RomUpdatePort::write(ServiceMemory& memory, const Arguments& call) {
    const auto first = flash_range(memory, call.edi, call.ecx, true);
    const auto from = window(memory, call.esi, call.ecx);
    if (!first || !from) return {};
    const std::span<uint8_t> flash = memory.flash();
    const ServiceFaults& faults = profile_.faults;
    // The part ends at the 4 GiB boundary: a 256 KiB flash starts at FFFC0000h.
    const auto base = static_cast<uint32_t>(0x1'0000'0000ull - flash.size());
    scratch_.resize(call.ecx);
    memory.peek_block(*from, scratch_);
    // Programming can only clear bits; the unit must have been erased.
    uint8_t* unit = flash.data() + *first;
    // Eight bytes at a time: the lengths are whole 4 KiB units.
    for (uint32_t i = 0; i < call.ecx; i += 8) {
        uint64_t stored, data;
        std::memcpy(&stored, unit + i, 8);
        std::memcpy(&data, scratch_.data() + i, 8);
        // Stored FFh and data 5Ah give 5Ah, but stored F0h and data 5Ah give 50h, since a cleared
        // bit stays 0.
        stored &= data;
        std::memcpy(unit + i, &stored, 8);
    }
    const uint32_t physical = base + static_cast<uint32_t>(*first);
    // The subtraction is unsigned, so an address below the unit wraps to a huge value and one
    // comparison covers both ends. Address FFFFE010h in a write at FFFFE000h gives index 10h; the
    // bit is set after the AND, so it stays 1.
    if (faults.stuck_bit_address && *faults.stuck_bit_address - physical < call.ecx)
        unit[*faults.stuck_bit_address - physical] |= static_cast<uint8_t>(1u << faults.stuck_bit);
    return Results{0};
}

RomUpdatePort::Results RomUpdatePort::read(ServiceMemory& memory, const Arguments& call) {
    // perform has already counted this read, so N = 1 meets the first one. The return comes before
    // the copy and leaves the caller's buffer with its old contents.
    if (calls_by_function_[fn_read] == profile_.faults.stale_read_at) return {};
    const auto first = flash_range(memory, call.edi, call.ecx, false);
    const auto to = window(memory, call.esi, call.ecx);
    if (!first || !to) return {};
    memory.poke_block(*to, memory.flash().subspan(*first, call.ecx));
    return Results{0};
}

// Accepts the candidate SI when the firmware sees the caller's pattern DI
// there. Candidates are counted from the first one offered in the run, the
// start of the caller's buffer.
RomUpdatePort::Results RomUpdatePort::check_buffer(ServiceMemory& memory, const Arguments& call) {
    const auto candidate = static_cast<uint16_t>(call.esi);
    const auto pattern = static_cast<uint16_t>(call.edi);
    if (!first_candidate_) first_candidate_ = candidate;
    // With the first candidate at 3000h, 3010h has index 16; a candidate below the first counts as
    // index 0.
    const uint32_t index = candidate >= *first_candidate_ ? candidate - *first_candidate_ : 0;
    const ServiceFaults& faults = profile_.faults;
    if (faults.check_buffer_from && index < *faults.check_buffer_from) return {};
    if (pattern == 0xAAAA && faults.check_buffer_aaaa_from &&
        index < *faults.check_buffer_aaaa_from)
        return {};
    const auto at = window(memory, candidate, profile_.check_bytes);
    if (!at || *at % profile_.check_alignment != 0) return {};
    // Only whether every byte holds the pattern counts, so the window is
    // compared a stretch at a time from its end: a candidate that runs past
    // the caller's pattern differs there, and the look ends at once.
    constexpr uint32_t stretch = 256;
    uint8_t bytes[stretch];
    for (uint32_t end = profile_.check_bytes; end > 0;) {
        // For 600 bytes the stretches are 344 to 599, 88 to 343 and 0 to 87.
        const uint32_t first = end > stretch ? end - stretch : 0;
        memory.peek_block(*at + first, std::span<uint8_t>(bytes, end - first));
        // i counts from the window's start, so even positions must hold the pattern's low byte and
        // odd ones the high byte: 1234h is looked for as 34 12 34 12.
        for (uint32_t i = first; i < end; ++i)
            if (bytes[i - first] != static_cast<uint8_t>(pattern >> (8 * (i & 1)))) return {};
        end = first;
    }
    return Results{0};
}

}  // namespace sim
