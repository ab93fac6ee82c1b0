// The areas of the flash a run had to keep (the boot block for /-B, the NVRAM
// area below it for /-N), as exact physical ranges, from the board's sizes:
// the firmware service's boot block and NVRAM sizes where the run goes
// through the service, the part's layout on the direct path.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "part_layouts.h"
#include "sim/board.h"
#include "tail_request.h"

namespace verdict {

// Physical addresses, both ends included.
struct AddressRange {
    std::string name;
    uint32_t first = 0;
    uint32_t last = 0;

    bool operator==(const AddressRange&) const = default;
};

// Whether the request goes through the firmware's flash service: the board
// offers it and neither /O nor /I sends the run to the hardware itself.
bool through_service(const sim::Board& board, const TailRequest& request);

// The sizes of the areas on the run's path; nothing on the direct path for a
// part without a layout.
std::optional<AreaSizes> area_sizes(const sim::Board& board, const TailRequest& request);

// The ranges the request keeps (none unless it updates the image or writes
// the MAC code), the boot block above the NVRAM area, cut at the flash's
// bottom where the sizes reach past it.
std::vector<AddressRange> kept_ranges(const TailRequest& request, const AreaSizes& sizes,
                                      uint32_t flash_size);

// "FFFC0000".
std::string hex_address(uint32_t address);

}  // namespace verdict
