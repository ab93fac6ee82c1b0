// kovsim --map's classes from a run's report: the part's per-unit counts,
// the service's calls by top_distance, the reserved area, and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "run_map.h"

namespace {

std::vector<std::string> classes(const kovimg::FlashMap& map) {
    std::vector<std::string> list;
    for (const kovimg::MapCell& cell : map.cells) list.push_back(cell.css_class);
    return list;
}

nlohmann::json call(unsigned function, uint32_t edi, uint32_t ecx, unsigned status = 0) {
    return {{"function", function}, {"edi", edi}, {"ecx", ecx}, {"status", status}};
}

TEST(RunMap, ServiceCallsNameUnitsByTheirDistanceFromTheTop) {
    // A 64 KiB part: units FFFF0000 (d = 10000h) up to FFFFF000 (d = 1000h).
    nlohmann::json report;
    report["service_calls"] = {
        call(0, 0, 0),  // get info: no unit
        call(1, 0x10000, 0x1000),
        call(2, 0x10000, 0x1000),    // the lowest unit
        call(1, 0xF000, 0x1000),     // erased only
        call(1, 0xE000, 0x2000),     // an 8 KiB erase: two units
        call(2, 0xE000, 0x1000, 1),  // a failed write
        call(3, 0x8000, 0x2000),     // a read changes nothing
    };
    const kovimg::FlashMap map = kovsim::run_flash_map(report, 0x10000, {0x3000, 0x2000}, "run");
    EXPECT_EQ(map.base, 0xFFFF0000u);
    std::vector<std::string> want(16, "untouched");
    want[0] = "programmed";
    want[1] = "erased";
    want[2] = "failed";
    want[3] = "erased";
    want[13] = want[14] = "reserved";  // d = 3000h and 2000h
    EXPECT_EQ(classes(map), want);
}

TEST(RunMap, PartCountsByAddressAndWhatOutranksWhat) {
    nlohmann::json report;
    report["units"] = {
        {{"address", "FFFE0000"}, {"erased", 1}, {"programmed", 1}},
        {{"address", "FFFE1000"}, {"erased", 2}, {"programmed", 0}},
        {{"address", "FFFEF000"}, {"erased", 0}, {"programmed", 0}},
        {{"address", "FFFFF000"}, {"erased", 1}, {"programmed", 3}},  // inside the reserved area
    };
    const kovimg::FlashMap map = kovsim::run_flash_map(report, 0x20000, {0x2000, 0x2000}, "run");
    ASSERT_EQ(map.cells.size(), 32u);
    EXPECT_EQ(map.cells[0].css_class, "programmed");
    EXPECT_EQ(map.cells[1].css_class, "erased");
    EXPECT_EQ(map.cells[15].css_class, "untouched");
    EXPECT_EQ(map.cells[30].css_class, "reserved");
    EXPECT_EQ(map.cells[31].css_class, "programmed");  // what was done outranks the reservation
    EXPECT_NE(map.cells[31].title.find("programmed 3x"), std::string::npos);
    for (const char* label : {"programmed", "erased", "reserved", "untouched", "failed"}) {
        bool found = false;
        for (const kovimg::LegendEntry& entry : map.legend) found |= entry.css_class == label;
        EXPECT_TRUE(found) << label;
    }
}

}  // namespace
