/*
 * Tallies erases, programs and failures per 4 KiB unit from two optional sections of the report,
 * then walks the flash from its base upwards and turns each unit into a coloured cell. Where the
 * final flash and the image are both at hand, the unit's bytes can overrule the tally and mark it
 * failed. Units are keyed by absolute address, so both sections and the walk must arrive at the
 * same addresses.
 */
#include "run_map.h"

#include <algorithm>
#include <map>

#include "map_palette.h"

namespace kovsim {
namespace {

constexpr uint32_t unit_size = 0x1000;
constexpr unsigned service_erase = 1;
constexpr unsigned service_write = 2;

struct UnitActivity {
    unsigned erased = 0;
    unsigned programmed = 0;
    unsigned failed = 0;
};

}  // namespace

kovimg::FlashMap run_flash_map(const nlohmann::json& report, uint32_t flash_size,
                               ReservedRange reserved, const std::string& heading,
                               RunContents contents) {
    // The flash ends at 4 GiB: a size of 0x80000 gives the base 0xFFF80000. The constant is 64
    // bits wide because 4 GiB does not fit in 32.
    const auto base = static_cast<uint32_t>(0x1'0000'0000ull - flash_size);
    std::map<uint32_t, UnitActivity> activity;  // by the unit's address
    if (report.contains("units"))
        for (const auto& unit : report.at("units")) {
            const auto address = static_cast<uint32_t>(
                std::stoul(unit.at("address").get<std::string>(), nullptr, 16));
            activity[address].erased += unit.at("erased").get<unsigned>();
            activity[address].programmed += unit.at("programmed").get<unsigned>();
        }
    // The service names a unit by its top_distance: it starts at 4 GiB - d.
    if (report.contains("service_calls"))
        for (const auto& call : report.at("service_calls")) {
            const unsigned function = call.at("function").get<unsigned>();
            if (function != service_erase && function != service_write) continue;
            const uint32_t distance = call.at("edi").get<uint32_t>();
            const uint32_t length = call.at("ecx").get<uint32_t>();
            // Held at 0 when the length is greater than the distance, since the unsigned
            // subtraction would wrap.
            const uint32_t below = distance >= length ? distance - length : 0;
            // Distances shrink as addresses grow. Distance 0x3000 with length 0x2000 gives below =
            // 0x1000, so d takes 0x3000 and 0x2000, the units at 0xFFFFD000 and 0xFFFFE000. The
            // test against unit_size stops d before it could wrap below zero.
            for (uint32_t d = distance; d > below && d >= unit_size; d -= unit_size) {
                UnitActivity& unit = activity[static_cast<uint32_t>(0x1'0000'0000ull - d)];
                // A call has one status for its whole range, so a failed one counts against each
                // unit it covers.
                if (call.at("status").get<unsigned>() != 0)
                    ++unit.failed;
                else if (function == service_erase)
                    ++unit.erased;
                else
                    ++unit.programmed;
            }
        }

    kovimg::FlashMap map;
    map.heading = heading;
    map.base = base;
    for (uint32_t offset = 0; offset < flash_size; offset += unit_size) {
        const uint32_t address = base + offset;
        const uint32_t distance = flash_size - offset;
        const UnitActivity unit = activity.count(address) ? activity.at(address) : UnitActivity{};
        // With start 0x4000 and length 0x2000, distances 0x4000 and 0x3000 are reserved and 0x2000
        // is not. A length of 0 reserves nothing, as the two tests then exclude each other.
        const bool is_reserved =
            distance <= reserved.start && distance + reserved.length > reserved.start;
        // What the run did to a unit shows in its bytes at the end: a
        // programmed unit holds the image's bytes, one only erased reads all
        // FFh. Otherwise the erase or the program of it failed, whatever the
        // part or the service answered.
        const bool compared = contents.flash.size() == flash_size &&
                              contents.image.size() == flash_size && !is_reserved &&
                              (unit.erased || unit.programmed);
        // The sizes were matched above, so the subspan stays in range as long as flash_size is a
        // multiple of unit_size.
        const auto bytes =
            compared ? contents.flash.subspan(offset, unit_size) : std::span<const uint8_t>{};
        // A unit both erased and programmed is held to the image; the FFh test is for units that
        // were only erased.
        const bool differs =
            compared &&
            (unit.programmed
                 ? !std::equal(bytes.begin(), bytes.end(), contents.image.begin() + offset)
                 : !std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0xFF; }));
        std::string css = "untouched";
        // The order of these tests is the precedence: one failed call marks the unit failed even
        // if a later call programmed it.
        if (unit.failed || differs)
            css = "failed";
        else if (unit.programmed)
            css = "programmed";
        else if (unit.erased)
            css = "erased";
        else if (is_reserved)
            css = "reserved";
        std::string title = css + ": erased " + std::to_string(unit.erased) + "x, programmed " +
                            std::to_string(unit.programmed) + "x";
        if (unit.failed) title += ", " + std::to_string(unit.failed) + " failed service calls";
        if (differs) title += unit.programmed ? ", its bytes are not the image's" : ", not all FFh";
        if (is_reserved) title += ", in the reserved area";
        map.cells.push_back({css, title, false});
    }
    const std::pair<const char*, const char*> legend[] = {
        {"programmed", "programmed"},
        {"erased", "erased, not programmed"},
        {"reserved", "reserved (left alone by -B or -N)"},
        {"untouched", "untouched"},
        {"failed",
         "failed: the service answered with an error, or the bytes are not what was erased or "
         "programmed"},
    };
    // The legend's class names must match the strings given to the cells above, and each also
    // picks its colour from the palette.
    for (const auto& [css, label] : legend)
        map.legend.push_back({css, label, std::string(kovtools::map_colour(css))});
    return map;
}

}  // namespace kovsim
