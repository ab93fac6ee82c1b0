/*
 * Builds the picture data for one image: each 4 KiB unit is coloured by its region and marked when
 * a record starts in it. The records come from inspect_image and are gathered by unit number
 * first, so that one pass over the units can fill in colour, mark and tooltip together.
 */
#include "image_map.h"

#include <map>

#include "image_findings.h"
#include "map_palette.h"
#include "rom_layout.h"

namespace kovimg {

FlashMap image_flash_map(const std::vector<uint8_t>& image, RegionSizes sizes) {
    // Runs first because it throws for an image that is empty or no multiple of 64 KiB, so the
    // unit arithmetic below leaves no remainder.
    const Inspection found = inspect_image(image, sizes.boot_block_size);
    const auto size = static_cast<uint32_t>(image.size());
    // Records by the unit that holds their first byte.
    std::map<uint32_t, std::string> records;
    // Records sharing a unit are joined with commas. Offset F479 in a 256 KiB image is image
    // offset 3F479h, so it falls in unit 63.
    auto note = [&](uint16_t f000_offset, const std::string& what) {
        std::string& text = records[image_offset(size, f000_offset) / unit_size];
        text += (text.empty() ? "" : ", ") + what;
    };
    // The checksum is noted by its field below, so its tag gets no entry here.
    for (const FoundSignature& s : found.signatures)
        if (s.name != "$BCS") note(s.offset, s.name);
    if (found.mac) note(found.mac->offset, "$MA record");
    note(found.checksum.field_offset, "checksum field");
    note(size_code_offset, "size code and class");

    FlashMap map;
    map.heading = std::to_string(size / 1024) + " KiB image, boot block " +
                  hex(sizes.boot_block_size, 1) + "h, NVRAM " + hex(sizes.nvram_size, 1) + "h";
    map.base = static_cast<uint32_t>(0x100000000ull - size);
    for (uint32_t unit = 0; unit < size / unit_size; ++unit) {
        const Region region = region_of(size, unit * unit_size, sizes);
        MapCell cell{region_class(region), region_name(region)};
        if (auto it = records.find(unit); it != records.end()) {
            cell.marked = true;
            cell.title += ", holds " + it->second;
        }
        map.cells.push_back(cell);
    }
    // The class names must match what region_class returns, since the cells find their colours
    // through these entries.
    map.legend = {{"boot-block", "boot block (top " + hex(sizes.boot_block_size, 1) + "h bytes)",
                   std::string(kovtools::map_colour("boot-block"))},
                  {"nvram", "NVRAM (" + hex(sizes.nvram_size, 1) + "h bytes below it)",
                   std::string(kovtools::map_colour("nvram"))},
                  {"rest", "the rest", std::string(kovtools::map_colour("rest"))},
                  {"mark", "holds a record ($MA, _TG_, checksum field, size code, signatures)",
                   std::string(kovtools::map_colour("mark")), true}};
    return map;
}

}  // namespace kovimg
