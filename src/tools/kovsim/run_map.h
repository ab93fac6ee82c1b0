// kovsim --map: a picture of what a run did to the flash, one cell per 4 KiB
// unit, from the report's per-unit counts of the part and the flash
// service's calls, and the area the program chose to leave alone.
#pragma once

#include <cstdint>
#include <span>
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

// What the run left in the flash and the image it was to write there; an
// image of another size than the flash is not compared.
struct RunContents {
    std::span<const uint8_t> flash;
    std::span<const uint8_t> image;
};

// Each unit's class, in this order of precedence: "failed" (a service erase
// or write of it answered with a nonzero status, or outside the reserved
// area a unit the run programmed that does not hold the image's bytes or
// one it only erased that does not read all FFh), "programmed", "erased",
// "reserved", "untouched". `flash_size` is the part's size.
kovimg::FlashMap run_flash_map(const nlohmann::json& report, uint32_t flash_size,
                               ReservedRange reserved, const std::string& heading,
                               RunContents contents = {});

}  // namespace kovsim
