// Faults a flash part model honours, injected by the run (sim/faults.h reads
// them from their names): a hung or incomplete erase, a hung program, a bit
// that cannot be programmed, firmware-hub status bits and locked blocks.
#pragma once

#include <cstdint>
#include <optional>
#include <set>

namespace sim {

struct FlashFaults {
    bool erase_hang = false;
    bool erase_not_blank = false;
    bool program_hang = false;
    std::optional<uint32_t> stuck_bit_address;  // physical
    uint8_t stuck_bit = 0;
    uint8_t fwh_status_bits = 0;
    std::set<unsigned> locked_blocks;
};

}  // namespace sim
