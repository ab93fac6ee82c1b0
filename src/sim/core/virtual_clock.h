// Virtual time of the simulated PC, in nanoseconds since power-on.
#pragma once

#include <cstdint>

namespace sim {

class VirtualClock {
  public:
    uint64_t now_ns() const { return now_ns_; }
    void advance_ns(uint64_t ns) { now_ns_ += ns; }

  private:
    uint64_t now_ns_ = 0;
};

}  // namespace sim
