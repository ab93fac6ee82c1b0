// A picture of a flash part: one cell per 4 KiB unit from the part's base at
// the bottom to its top, 16 units (64 KiB) per row, the row's address on the
// axis, and a legend of the classes the cells use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kovimg {

struct MapCell {
    std::string css_class;  // one of the legend's classes
    std::string title;      // the cell's tooltip
    bool marked = false;    // drawn with the mark over its colour
};

struct LegendEntry {
    std::string css_class;
    std::string label;
    std::string colour;  // CSS colour
    bool mark = false;   // the entry explains the mark, not a colour
};

struct FlashMap {
    std::string heading;
    uint32_t base = 0;  // physical address of the first unit
    std::vector<MapCell> cells;
    std::vector<LegendEntry> legend;
};

std::string flash_map_svg(const FlashMap& map);

}  // namespace kovimg
