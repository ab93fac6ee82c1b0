/*
 * Draws a FlashMap as one self-contained SVG text. The picture's size is worked out first from the
 * number of cells, the legend and the text lengths, then the style rules, cells, axis and legend
 * are written in that order. Cells and legend swatches get their colour through the CSS classes,
 * so a cell whose class has no legend entry has no fill rule of its own.
 */
#include "flash_map_svg.h"

#include "markup/xml_escape.h"

#include <algorithm>
#include <sstream>

#include "map_palette.h"
#include "rom_layout.h"

namespace kovimg {
namespace {

using kovtools::map_colour;

// Sizes are in pixels. The caption, the one-digit column heads and the 64 KiB rows all assume 16
// columns, so a change here has to reach them too.
constexpr int columns = 16;
constexpr int cell = 28;
constexpr int gap = 2;
constexpr int axis_width = 96;
constexpr int top_margin = 60;
constexpr int legend_row = 22;

std::string escaped(std::string_view text) {
    return kovtools::xml_escaped(text, false);
}

}  // namespace

// The heading, titles and labels are escaped on the way out, but css_class and colour are written
// as they stand, so callers must give values that fit a CSS rule and an attribute.
std::string flash_map_svg(const FlashMap& map) {
    // Rounds up, so a part-filled row still gets its height: 64 cells take 4 rows, 65 take 5.
    const int rows = static_cast<int>((map.cells.size() + columns - 1) / columns);
    const int grid_width = columns * (cell + gap);
    const int grid_height = rows * (cell + gap);
    const int legend_top = top_margin + grid_height + 30;
    // Monospace text: about 8.5 pixels a character at 14 px, 7.3 at 12 px.
    size_t longest_label = 0;
    for (const LegendEntry& entry : map.legend)
        longest_label = std::max(longest_label, entry.label.size());
    // The widest of grid, heading and legend wins. The grid needs 96 + 480 + 20 = 596 pixels; a
    // heading of 70 characters needs 16 + 595 = 611 and widens the picture. The fractions 17/2 and
    // 73/10 are the 8.5 and 7.3 pixels in whole numbers.
    const int width =
        std::max({axis_width + grid_width + 20, 16 + static_cast<int>(map.heading.size() * 17 / 2),
                  axis_width + 30 + static_cast<int>(longest_label * 73 / 10)});
    const int height = legend_top + static_cast<int>(map.legend.size()) * legend_row + 10;

    std::ostringstream svg;
    svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
        << "\" viewBox=\"0 0 " << width << " " << height
        << "\" font-family=\"monospace\" font-size=\"12\">\n"
        << "<style>\n";
    // The mark has its own rule below: it is drawn over a unit's colour.
    for (const LegendEntry& entry : map.legend)
        if (!entry.mark) svg << "  ." << entry.css_class << " { fill: " << entry.colour << "; }\n";
    svg << "  .unit { stroke: #444; stroke-width: 0.5; }\n"
        << "  .mark { fill: " << map_colour("mark") << "; stroke: white; stroke-width: 1; }\n"
        << "</style>\n"
        << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n"
        << "<text x=\"8\" y=\"20\" font-size=\"14\">" << escaped(map.heading) << "</text>\n"
        << "<text x=\"8\" y=\"36\" fill=\"#555\">one cell per 4 KiB unit, 64 KiB per row (columns "
           "0-F), the base at the bottom</text>\n"
        << "<g class=\"units\">\n";
    for (size_t i = 0; i < map.cells.size(); ++i) {
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        const int x = axis_width + column * (cell + gap);
        // SVG's y grows downward, so the row number is turned round to put the base at the bottom:
        // with 4 rows, row 0 lies at 60 + 3 * 30 = 150 and row 3 at 60.
        const int y = top_margin + (rows - 1 - row) * (cell + gap);
        // With base FFFC0000, cell 17 (row 1, column 1) is at FFFD1000.
        const uint32_t address = map.base + static_cast<uint32_t>(i) * unit_size;
        svg << "<rect class=\"unit " << map.cells[i].css_class << "\" data-unit=\"" << i
            << "\" data-address=\"" << hex(address, 8) << "\" x=\"" << x << "\" y=\"" << y
            << "\" width=\"" << cell << "\" height=\"" << cell << "\"><title>" << hex(address, 8)
            << "-" << hex(address + unit_size - 1, 8) << ": " << escaped(map.cells[i].title)
            << "</title></rect>\n";
        // SVG paints in document order, so the circle has to follow its cell's rectangle to be
        // seen.
        if (map.cells[i].marked)
            svg << "<circle class=\"mark\" data-unit=\"" << i << "\" cx=\"" << x + cell / 2
                << "\" cy=\"" << y + cell / 2 << "\" r=\"" << cell / 5 << "\"/>\n";
    }
    svg << "</g>\n<g class=\"axis\">\n";
    // The 4 pixels taken off are about half a character, which centres the digit over its column.
    for (int column = 0; column < columns; ++column)
        svg << "<text x=\"" << axis_width + column * (cell + gap) + cell / 2 - 4 << "\" y=\""
            << top_margin - 6 << "\">" << hex(static_cast<uint32_t>(column), 1) << "</text>\n";
    for (int row = 0; row < rows; ++row) {
        // Uses the same turned row as the cells; the 4 pixels added put the text's baseline a
        // little below the cell's middle.
        const int y = top_margin + (rows - 1 - row) * (cell + gap) + cell / 2 + 4;
        svg << "<text x=\"8\" y=\"" << y << "\">"
            << hex(map.base + static_cast<uint32_t>(row * columns) * unit_size, 8) << "</text>\n";
    }
    svg << "</g>\n<g class=\"legend\">\n";
    for (size_t i = 0; i < map.legend.size(); ++i) {
        const int y = legend_top + static_cast<int>(i) * legend_row;
        // The circle's centre is 7 pixels in and down, the middle of the 14-pixel swatch the other
        // entries get.
        if (map.legend[i].mark)
            svg << "<circle class=\"mark\" cx=\"" << axis_width + 7 << "\" cy=\"" << y + 7
                << "\" r=\"5\"/>";
        else
            svg << "<rect class=\"" << map.legend[i].css_class << "\" x=\"" << axis_width
                << "\" y=\"" << y
                << "\" width=\"14\" height=\"14\" stroke=\"#444\" stroke-width=\"0.5\"/>";
        svg << "<text x=\"" << axis_width + 22 << "\" y=\"" << y + 12 << "\">"
            << escaped(map.legend[i].label) << "</text>\n";
    }
    svg << "</g>\n</svg>\n";
    return svg.str();
}

}  // namespace kovimg
