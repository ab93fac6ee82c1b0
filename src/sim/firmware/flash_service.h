// The seam for a flash service that a board's firmware may offer: the
// firmware claims a port write made with a full register image in place
// (a system-management interrupt on real boards) and leaves its registers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sim {

struct ServiceRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;  // DX = the port written
    uint32_t esi = 0;
    uint32_t edi = 0;
};

// One call the service answered, for the report: the word written (function
// x 100h + 88h, or the 008Bh open command), EDI and ECX as the service took
// them, and the status it returned.
struct ServiceCallRecord {
    uint16_t command = 0;
    uint32_t edi = 0;
    uint32_t ecx = 0;
    uint16_t status = 0;

    bool operator==(const ServiceCallRecord&) const = default;
};

// What the firmware reaches while it serves a call: memory without bus
// cycles (the caller's window, the parameter area in F000), the segment
// the caller's DS holds, and the flash array itself, which firmware in
// system-management mode programs behind the chipset's back.
class ServiceMemory {
  public:
    virtual uint8_t peek(uint32_t physical) = 0;
    virtual void poke(uint32_t physical, uint8_t value) = 0;
    // Whole stretches, as the firmware's string moves make them.
    virtual void peek_block(uint32_t physical, std::span<uint8_t> to) {
        for (size_t i = 0; i < to.size(); ++i) to[i] = peek(physical + static_cast<uint32_t>(i));
    }
    virtual void poke_block(uint32_t physical, std::span<const uint8_t> from) {
        for (size_t i = 0; i < from.size(); ++i) poke(physical + static_cast<uint32_t>(i), from[i]);
    }
    virtual uint16_t program_segment() const = 0;
    // The part's bytes, lowest address first; the size never changes.
    virtual std::span<uint8_t> flash() = 0;

  protected:
    ~ServiceMemory() = default;
};

class FlashService {
  public:
    virtual ~FlashService() = default;
    // A 16-bit write of AX to port DX with `registers` in place and DS = the
    // program's segment. Returns true when the firmware claimed the write
    // (and left its results in `registers`); false lets it go to the port.
    virtual bool port_write(ServiceMemory& memory, ServiceRegisters& registers) = 0;
    // Every call answered so far, in order (a service may keep no record).
    virtual const std::vector<ServiceCallRecord>& calls() const {
        static const std::vector<ServiceCallRecord> none;
        return none;
    }
};

}  // namespace sim
