/*
 * Compares two images unit by unit and reports the differing ranges in two forms. diff_images
 * gathers the sizes and ranges into an ImageDiff, and diff_text and diff_json both read only that,
 * so the two reports agree on counts and addresses.
 */
#include "image_diff.h"

#include <algorithm>
#include <sstream>

#include "rom_layout.h"

namespace kovimg {

namespace {

// Inclusive: a range from 3000h with 2 units ends at 4FFFh. A range needs at least one unit for
// this to hold.
uint32_t last_offset(const DiffRange& r) {
    return r.first + r.units * unit_size - 1;
}

uint32_t differing_unit_count(const ImageDiff& diff) {
    uint32_t units = 0;
    for (const DiffRange& r : diff.ranges) units += r.units;
    return units;
}

// The image's first byte lies at this flash address: it ends at FFFFFFFF.
uint32_t flash_base(const ImageDiff& diff) {
    // The constant is one more than 32 bits can hold, hence the 64-bit subtraction; an image of
    // 40000h bytes starts at FFFC0000.
    return static_cast<uint32_t>(0x100000000ull - diff.size);
}

}  // namespace

ImageDiff diff_images(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      RegionSizes sizes) {
    // The images are meant to have one size, which the caller checks; the smaller is then the size
    // of either.
    return {static_cast<uint32_t>(std::min(a.size(), b.size())), sizes,
            differing_units(a, b, sizes)};
}

std::string diff_text(const ImageDiff& diff) {
    if (diff.ranges.empty()) return "the images are the same\n";
    std::ostringstream out;
    out << differing_unit_count(diff) << " of " << diff.size / unit_size
        << " 4 KiB units differ, in " << diff.ranges.size()
        << (diff.ranges.size() == 1 ? " range" : " ranges") << ":\n";
    // Adding the base turns an image offset into a flash address: 3000h in a 256 KiB image is at
    // FFFC3000.
    const uint32_t base = flash_base(diff);
    for (const DiffRange& r : diff.ranges) {
        const uint32_t last = last_offset(r);
        out << "  " << hex(r.first, 8) << "-" << hex(last, 8) << "  at " << hex(base + r.first, 8)
            << "-" << hex(base + last, 8) << "  " << r.units
            << (r.units == 1 ? " unit   " : " units  ") << region_name(r.region) << "\n";
    }
    return out.str();
}

nlohmann::json diff_json(const ImageDiff& diff) {
    nlohmann::json j;
    j["size"] = diff.size;
    j["boot_block_size"] = diff.sizes.boot_block_size;
    j["nvram_size"] = diff.sizes.nvram_size;
    j["same"] = diff.ranges.empty();
    j["units"] = diff.size / unit_size;
    j["differing_units"] = differing_unit_count(diff);
    j["ranges"] = nlohmann::json::array();
    const uint32_t base = flash_base(diff);
    // Offsets go out as JSON numbers and addresses as hex strings.
    for (const DiffRange& r : diff.ranges)
        j["ranges"].push_back({{"first", r.first},
                               {"last", last_offset(r)},
                               {"first_address", hex(base + r.first, 8)},
                               {"last_address", hex(base + last_offset(r), 8)},
                               {"units", r.units},
                               {"region", region_class(r.region)}});
    return j;
}

}  // namespace kovimg
