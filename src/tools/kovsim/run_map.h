// kovsim --map: a picture of what a run did to the flash, one cell per 4 KiB
// unit, from the report's per-unit counts of the part and the flash
// service's calls, and the area the program chose to leave alone.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kovimg/flash_map_svg.h"

namespace kovsim {

// The stretch the program reserved, as top_distance values: the units with
// start - length < d <= start.
struct ReservedRange {
    uint32_t start = 0;
    uint32_t length = 0;
};

// Each unit's class, in this order of precedence: "failed" (a service erase
// or write of it answered with a nonzero status), "programmed", "erased",
// "reserved", "untouched". `flash_size` is the part's size.
kovimg::FlashMap run_flash_map(const nlohmann::json& report, uint32_t flash_size,
                               ReservedRange reserved, const std::string& heading);

}  // namespace kovsim
