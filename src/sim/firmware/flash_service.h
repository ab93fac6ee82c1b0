// The seam for a flash service that a board's firmware may offer: the
// firmware claims a port write made with a full register image in place
// (a system-management interrupt on real boards) and leaves its registers.
#pragma once

#include <cstdint>

namespace sim {

class Pc;

struct ServiceRegisters {
    uint32_t eax = 0;
    uint32_t ebx = 0;
    uint32_t ecx = 0;
    uint32_t edx = 0;  // DX = the port written
    uint32_t esi = 0;
    uint32_t edi = 0;
};

class FlashService {
  public:
    virtual ~FlashService() = default;
    // A 16-bit write of AX to port DX with `registers` in place and DS = the
    // program's segment. Returns true when the firmware claimed the write
    // (and left its results in `registers`); false lets it go to the port.
    virtual bool port_write(Pc& pc, ServiceRegisters& registers) = 0;
};

}  // namespace sim
