// Plain read/write memory over host bytes: conventional RAM (the machine's
// own buffer), or the program's own data mapped into the simulated address
// space.
#pragma once

#include <cstdint>
#include <span>

#include "sim/core/bus_device.h"

namespace sim {

// Memory that backs [base, base + bytes.size()) with bytes it does not own.
class HostMemory : public MemoryDevice {
  public:
    HostMemory(uint32_t base, std::span<uint8_t> bytes) : base_(base), bytes_(bytes) {}
    uint32_t base() const { return base_; }
    uint32_t size() const { return static_cast<uint32_t>(bytes_.size()); }
    uint8_t mem_read(uint32_t address) override { return bytes_[address - base_]; }
    void mem_write(uint32_t address, uint8_t value) override { bytes_[address - base_] = value; }

  private:
    uint32_t base_;
    std::span<uint8_t> bytes_;
};

}  // namespace sim
