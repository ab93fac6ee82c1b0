// kovsim --map's classes from a run's report: the part's per-unit counts,
// the service's calls by top_distance, the reserved area, and failures.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "kovimg/image_make.h"
#include "kovimg/image_map.h"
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

// On the direct path the part answers no status a map could show: what the
// run did to a unit is read back from the flash. A 32 KiB part; the image
// holds each unit's number in every byte.
TEST(RunMap, DirectPathUnitsWhoseBytesAreNotWhatTheRunWroteAreFailed) {
    constexpr uint32_t size = 0x8000, base = 0xFFFF8000;
    std::vector<uint8_t> image(size), flash(size, 0xFF);
    for (uint32_t o = 0; o < size; ++o) image[o] = static_cast<uint8_t>(o / 0x1000 + 1);
    nlohmann::json report;
    auto unit = [&](uint32_t n, unsigned erased, unsigned programmed) {
        char address[12];
        std::snprintf(address, sizeof address, "%08X", base + n * 0x1000);
        report["units"].push_back(
            {{"address", address}, {"erased", erased}, {"programmed", programmed}});
    };
    // 0: programmed and holds the image.
    unit(0, 1, 4096);
    std::copy(image.begin(), image.begin() + 0x1000, flash.begin());
    // 1: programmed, bit 1 of its last byte (02h) stuck low.
    unit(1, 1, 4096);
    std::copy(image.begin() + 0x1000, image.begin() + 0x2000, flash.begin() + 0x1000);
    flash[0x1FFF] &= 0xFD;
    // 2: the run stopped after one byte of it.
    unit(2, 1, 1);
    flash[0x2000] = image[0x2000];
    // 3: erased and left so. 4: erased, but a byte did not come back to FFh.
    unit(3, 1, 0);
    unit(4, 1, 0);
    flash[0x4800] = 0x7F;
    // 5: untouched, its old bytes are not the image's. 6, 7: reserved, one of
    // them rewritten with what it held before.
    flash[0x5000] = 0x00;
    unit(7, 1, 4096);
    flash[0x7000] = 0x00;
    const kovsim::ReservedRange reserved{0x2000, 0x2000};  // units 6 and 7

    const kovimg::FlashMap map =
        kovsim::run_flash_map(report, size, reserved, "run", {flash, image});
    const std::vector<std::string> want = {"programmed", "failed",    "failed",   "erased",
                                           "failed",     "untouched", "reserved", "programmed"};
    EXPECT_EQ(classes(map), want);
    EXPECT_NE(map.cells[1].title.find("not the image's"), std::string::npos);
    EXPECT_NE(map.cells[4].title.find("not all FFh"), std::string::npos);

    // Without the image, or with one of another size, only counts are known.
    const std::vector<uint8_t> short_image(size / 2);
    for (const std::span<const uint8_t> other :
         {std::span<const uint8_t>{}, std::span<const uint8_t>(short_image)}) {
        const std::vector<std::string> got =
            classes(kovsim::run_flash_map(report, size, reserved, "run", {flash, other}));
        EXPECT_EQ(got[1], "programmed");
        EXPECT_EQ(got[4], "erased");
    }
}

// kovimg's map of an image and kovsim's map of a run: a colour means one
// thing, and a class has one colour, across both pictures.
TEST(RunMap, TheTwoMapsShareOneColourPerMeaning) {
    kovimg::ImageRecipe recipe;
    recipe.size = 0x40000;
    const kovimg::FlashMap image_map =
        kovimg::image_flash_map(kovimg::make_image(recipe), {0x4000, 0x4000});
    const kovimg::FlashMap run_map = kovsim::run_flash_map({}, 0x40000, {0x8000, 0x8000}, "run");
    std::map<std::string, std::string> colour_of, class_of;
    for (const kovimg::FlashMap* map : {&image_map, &run_map})
        for (const kovimg::LegendEntry& entry : map->legend) {
            if (entry.mark) continue;
            ASSERT_FALSE(entry.colour.empty()) << entry.css_class;
            auto [c, new_class] = colour_of.emplace(entry.css_class, entry.colour);
            EXPECT_EQ(c->second, entry.colour) << entry.css_class;
            auto [k, new_colour] = class_of.emplace(entry.colour, entry.css_class);
            EXPECT_EQ(k->second, entry.css_class) << entry.colour << " means two things";
        }
    EXPECT_EQ(colour_of.size(), 8u);  // five classes of a run, three regions of an image
}

}  // namespace
