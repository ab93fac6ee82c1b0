// The processor state the simulated PC checks accesses against.
#pragma once

#include <cstdint>

namespace sim {

struct CpuState {
    bool interrupts_enabled = true;  // IF, as DOS leaves it for a program
    bool protected_mode = false;     // CR0.PE: set under a memory manager (V86)
    // Hidden limits of DS and ES; the real-mode value is 64 KiB.
    uint32_t ds_limit = 0xFFFF;
    uint32_t es_limit = 0xFFFF;

    bool flat_limits() const { return ds_limit == 0xFFFFFFFF && es_limit == 0xFFFFFFFF; }
};

}  // namespace sim
