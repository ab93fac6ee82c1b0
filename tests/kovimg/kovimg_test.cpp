// kovimg's library: what make writes, inspect reads back; diff's ranges and
// regions; the map's cells. Images of the utility's own record layouts.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "kovimg/flash_map_svg.h"
#include "kovimg/flash_regions.h"
#include "kovimg/image_findings.h"
#include "kovimg/image_make.h"
#include "kovimg/image_map.h"
#include "kovimg/rom_layout.h"
#include "map_palette.h"

namespace {

using kovimg::ImageRecipe;

// A 512 KiB image whose records sit at separate places, so that each can be checked on its own.
// Record offsets count from the start of the last 64 KiB, not from the start of the file.
ImageRecipe full_recipe() {
    ImageRecipe recipe;
    recipe.size = 0x80000;
    recipe.firmware_class = 0x38;
    recipe.random_seed = 11;
    recipe.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF100};
    recipe.mac = kovimg::MacRecipe{{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}, 0xF602, std::nullopt};
    recipe.rup_port = 0x00B2;
    recipe.hts = true;
    // The sum runs over the first 8000h bytes of the top 64 KiB. The field follows the four-byte
    // tag, at 2004h, and so lies inside them.
    recipe.checksum = kovimg::ChecksumRecipe{0x2000, 0x8000, false};
    return recipe;
}

TEST(Kovimg, InspectFindsWhatMakeWrote) {
    const std::vector<uint8_t> image = kovimg::make_image(full_recipe());
    ASSERT_EQ(image.size(), 0x80000u);
    // 80000h - 10000h: the file offset of the last 64 KiB, to be added to a record's offset to
    // find it in the file.
    const uint32_t top = 0x70000;
    EXPECT_EQ(image[top + 0xF479], '3');
    EXPECT_EQ(image[top + 0xF409], 0x38);

    const kovimg::Inspection found = kovimg::inspect_image(image, 0x8000);
    EXPECT_EQ(found.fitting_size_code, '3');
    EXPECT_EQ(found.size_code, '3');
    ASSERT_TRUE(found.identity);
    EXPECT_EQ(found.identity->tag_offset, 0xF100);
    EXPECT_EQ(found.identity->identity, "KB7X");
    EXPECT_EQ(found.identity->version, 105u);
    // Random contents could hold the identity earlier; the search reports the first.
    ASSERT_TRUE(found.identity->file_match);
    // The four bytes of "_TG_" at F100 put the identity itself at F104, the latest place where the
    // first match can be.
    EXPECT_LE(*found.identity->file_match, top + 0xF104);
    EXPECT_EQ(found.checksum.tag_offset, 0x2000);
    EXPECT_EQ(found.checksum.field_offset, 0x2004);
    EXPECT_TRUE(found.checksum.holds);
    EXPECT_FALSE(kovimg::inspect_image(image, 0x10000).checksum.holds);  // made for 32 KiB
    ASSERT_TRUE(found.mac);
    EXPECT_EQ(found.mac->offset, 0xF602);
    // Three tag letters, the length byte and six address bytes: the length counts the whole
    // record.
    EXPECT_EQ(found.mac->length, 10);
    EXPECT_EQ(found.mac->code, (std::vector<uint8_t>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}));
    std::vector<std::string> names;
    for (const kovimg::FoundSignature& s : found.signatures) names.push_back(s.name);
    // The order is not that of the offsets: $BCS at 2000h comes after _TG_ at F100. The check of
    // signatures[0] below relies on $RUP being first.
    EXPECT_EQ(names, (std::vector<std::string>{"$RUP", "$HTS", "_TG_", "$BCS"}));
    EXPECT_EQ(found.signatures[0].word, 0x00B2);

    const nlohmann::json json = kovimg::inspection_json(found);
    EXPECT_EQ(json["mac"]["file_offset"], top + 0xF602);
    EXPECT_EQ(json["checksum"]["holds"], true);
    EXPECT_EQ(json["identity"]["version"], 105);
}

TEST(Kovimg, ChecksumFieldAndItsWords) {
    ImageRecipe recipe;
    recipe.firmware_class = 0x38;
    recipe.checksum = kovimg::ChecksumRecipe{};  // no tag: the field at FF50, the whole 64 KiB
    std::vector<uint8_t> image = kovimg::make_image(recipe);
    // The recipe keeps its default size of 256 KiB, so the last 64 KiB start at 30000h.
    const uint32_t top = 0x30000;
    // All ones but the code and class bytes: the field makes the words add up to 0.
    const kovimg::Inspection found = kovimg::inspect_image(image, 0x10000);
    EXPECT_EQ(found.checksum.tag_offset, std::nullopt);
    EXPECT_EQ(found.checksum.field_offset, 0xFF50);
    EXPECT_TRUE(found.checksum.holds);
    EXPECT_EQ(kovimg::boot_block_sum(std::span(image).subspan(top), 0x10000), 0u);

    recipe.checksum->wrong = true;
    EXPECT_FALSE(kovimg::inspect_image(kovimg::make_image(recipe), 0x10000).checksum.holds);

    // A tag at 100h puts the field at 104h, but only the first 100h bytes are summed, so no value
    // of the field could bring the sum to 0.
    recipe.checksum = kovimg::ChecksumRecipe{0x100, 0x100, false};  // the field past the sum
    EXPECT_THROW(kovimg::make_image(recipe), std::invalid_argument);
}

TEST(Kovimg, MakeRefusesImagesTheFormatCannotHold) {
    // Each recipe starts from the defaults and gets one change, so a refusal can be laid to that
    // change.
    auto with = [](auto change) {
        ImageRecipe recipe;
        change(recipe);
        return recipe;
    };
    const ImageRecipe refused[] = {
        with([](ImageRecipe& s) { s.size = 0x30001; }),
        with([](ImageRecipe& s) { s.size = 0x30000; }),  // no size code for 192 KiB
        with([](ImageRecipe& s) {
            // F102 is not aligned as F100 is; inspect passes over an unaligned tag too, so such a
            // record would not be found again.
            s.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF102};
        }),
        with([](ImageRecipe& s) {
            // Only the identity's length, three characters for four, differs from what full_recipe
            // uses.
            s.identity = kovimg::IdentityRecipe{"KB7", "105", 0xF100};
        }),
        with([](ImageRecipe& s) {
            // Tag, identity, dot and three digits take 12 bytes, F400 to F40B, which would cover
            // the class byte's place at F409.
            s.identity = kovimg::IdentityRecipe{"KB7X", "105", 0xF400};
        }),
        with([](ImageRecipe& s) {
            // An odd offset, where inspect does not find a MAC record.
            s.mac = kovimg::MacRecipe{{1, 2}, 0xF601, std::nullopt};
        }),
        with([](ImageRecipe& s) {
            // Two bytes are left before the end of the block, fewer than the record's four bytes
            // of tag and length.
            s.mac = kovimg::MacRecipe{{1, 2}, 0xFFFE, std::nullopt};
        }),
        with([](ImageRecipe& s) {
            // The field would start at FFFC + 4 = 10000h, just past the block.
            s.checksum = kovimg::ChecksumRecipe{0xFFFC, 0x10000, false};
        }),
    };
    for (const ImageRecipe& recipe : refused)
        EXPECT_THROW(kovimg::make_image(recipe), std::invalid_argument);
}

TEST(Kovimg, InspectRefusesFilesThatAreNoImage) {
    EXPECT_THROW(kovimg::inspect_image(std::vector<uint8_t>{}, 0x10000), std::invalid_argument);
    EXPECT_THROW(kovimg::inspect_image(std::vector<uint8_t>(0x10001), 0x10000),
                 std::invalid_argument);
    // Size alone decides here: 64 KiB of zeros without a single record is accepted, one byte more
    // is not.
    EXPECT_NO_THROW(kovimg::inspect_image(std::vector<uint8_t>(0x10000), 0x10000));
}

TEST(Kovimg, InspectReadsRecordsAsTheUtilityDoes) {
    std::vector<uint8_t> image(0x40000, 0xFF);
    const uint32_t top = 0x30000;
    // Writes into the top 64 KiB at an offset within it. The text's own length counts, and no
    // terminator is added.
    auto put = [&](uint32_t at, std::string_view text) {
        std::copy(text.begin(), text.end(), image.begin() + top + at);
    };
    put(0x0101, "$MA\x0A");                // odd offset: not found
    // The explicit length of 4 keeps the zero byte. From the bare literal the text would end after
    // "$MA", and the FFh already in the image would stand as the length.
    put(0x0200, std::string("$MA\0", 4));  // length 0: absent, and the search stops
    put(0x0300, "$MA\x08");
    put(0x1002, "_TG_KB7X");  // unaligned tag
    put(0xFFFC, "$BCS");      // only at the last position
    const kovimg::Inspection found = kovimg::inspect_image(image, 0x10000);
    EXPECT_FALSE(found.mac);
    EXPECT_FALSE(found.identity);
    EXPECT_EQ(found.checksum.field_offset, 0xFF50);

    // Takes the place of the zero-length record that stopped the search, which now gets as far as
    // 0300. The $MX record itself is not reported.
    put(0x0200, "$MX\x0A");
    const kovimg::Inspection second = kovimg::inspect_image(image, 0x10000);
    ASSERT_TRUE(second.mac);
    EXPECT_EQ(second.mac->offset, 0x0300);
    // The identity in the file before the block: the search meets that first,
    // and its version digits there.
    put(0x2000, "_TG_KB7X.200");
    const std::string_view early = "KB7X.099";
    // Copied without put, which would add 30000h: this one belongs at file offset 1100h, outside
    // the top block.
    std::copy(early.begin(), early.end(), image.begin() + 0x1100);
    const kovimg::Inspection third = kovimg::inspect_image(image, 0x10000);
    ASSERT_TRUE(third.identity);
    EXPECT_EQ(third.identity->version, 200u);
    EXPECT_EQ(third.identity->file_match, 0x1100u);
    // The tagged record gives version 200, the earlier match in the file gives 99. The digits
    // "099" are read as decimal despite the leading zero.
    EXPECT_EQ(third.identity->file_version, 99u);
}

TEST(Kovimg, DiffGroupsUnitsIntoRangesPerRegion) {
    std::vector<uint8_t> a(0x40000, 0x11);
    std::vector<uint8_t> b = a;
    // A difference in the last byte alone shows that a unit is compared to its end.
    for (uint32_t unit : {0x00000u, 0x01000u, 0x03000u, 0x3A000u, 0x3B000u, 0x3C000u, 0x3F000u})
        b[unit + 0xFFF] = 0x22;                       // the last byte of each unit
    const kovimg::RegionSizes sizes{0x2000, 0x4000};  // boot block 3E000-3FFFF, NVRAM 3A000-3DFFF
    const std::vector<kovimg::DiffRange> ranges = kovimg::differing_units(a, b, sizes);
    struct Want {
        uint32_t first, units;
        kovimg::Region region;
    };
    // Units 0 and 1000h touch and make one range; 2000h is equal, so 3000h starts another. 3A000h
    // to 3C000h are three units in a row, and 3F000h stands alone.
    const Want want[] = {
        {0x00000, 2, kovimg::Region::rest},
        {0x03000, 1, kovimg::Region::rest},
        {0x3A000, 3, kovimg::Region::nvram},
        {0x3F000, 1, kovimg::Region::boot_block},
    };
    ASSERT_EQ(ranges.size(), std::size(want));
    for (size_t i = 0; i < ranges.size(); ++i) {
        EXPECT_EQ(ranges[i].first, want[i].first) << i;
        EXPECT_EQ(ranges[i].units, want[i].units) << i;
        EXPECT_EQ(ranges[i].region, want[i].region) << i;
    }
    // A range that crosses a region border is split there.
    b[0x39FFF] = 0x22;
    // Unit 39000h now differs and touches the range at 3A000h, but lies in another region, so it
    // makes a fifth range instead of lengthening that one.
    EXPECT_EQ(kovimg::differing_units(a, b, sizes).size(), 5u);
    EXPECT_TRUE(kovimg::differing_units(a, a, sizes).empty());
}

TEST(Kovimg, MapHasOneCellPerUnitWithItsRegionFromTheBaseUp) {
    ImageRecipe recipe;
    // Offset 2000h in the top block is file offset 32000h, which is unit 50 of the map.
    recipe.mac = kovimg::MacRecipe{{1, 2, 3}, 0x2000, std::nullopt};
    const std::vector<uint8_t> image = kovimg::make_image(recipe);
    const std::string svg =
        kovimg::flash_map_svg(kovimg::image_flash_map(image, kovimg::RegionSizes{0x4000, 0x8000}));
    const std::regex cell(
        R"re(<rect class="unit ([a-z-]+)" data-unit="(\d+)" data-address="([0-9A-F]{8})")re");
    std::vector<std::string> classes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cell); it != std::sregex_iterator();
         ++it) {
        // The number of cells collected so far is the number the next one must have, so a gap, a
        // repeat or another order fails here.
        EXPECT_EQ(std::stoul((*it)[2]), classes.size());
        // A 256 KiB part ends at the top of the 4 GiB address space, so its first unit is at
        // FFFC0000.
        EXPECT_EQ(std::stoul((*it)[3], nullptr, 16), 0xFFFC0000u + classes.size() * 0x1000);
        classes.push_back((*it)[1]);
    }
    ASSERT_EQ(classes.size(), 64u);
    for (size_t unit = 0; unit < 64; ++unit) {
        // The boot block's 4000h bytes are the last 4 units, 60 to 63; the NVRAM's 8000h are the 8
        // below, 52 to 59.
        const char* want = unit >= 60 ? "boot-block" : unit >= 52 ? "nvram" : "rest";
        EXPECT_EQ(classes[unit], want) << unit;
    }
    // Marks on the units that hold records: the MAC record's and the top one.
    const std::regex mark(R"re(<circle class="mark" data-unit="(\d+)")re");
    std::vector<unsigned long> marked;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), mark); it != std::sregex_iterator();
         ++it)
        marked.push_back(std::stoul((*it)[1]));
    // Unit 63 starts at 3F000h and holds the size code at offset F479 of the top block.
    EXPECT_EQ(marked, (std::vector<unsigned long>{50, 63}));
    for (const char* label :
         {"boot block", "NVRAM", "the rest", "holds a record", "FFFC0000", "FFFF0000"})
        EXPECT_NE(svg.find(label), std::string::npos) << label;
}

// Every class the picture draws, the mark included, has one style rule, and
// its colour is the one the shared palette gives that meaning.
TEST(Kovimg, MapStylesEachClassInThePaletteColour) {
    ImageRecipe recipe;
    recipe.mac = kovimg::MacRecipe{{1, 2, 3}, 0x2000, std::nullopt};
    const std::vector<uint8_t> image = kovimg::make_image(recipe);
    const std::regex rule(R"re(\.([a-z-]+) \{ fill: ([^;]*);)re");
    const std::regex used(R"re(class="(?:unit )?([a-z-]+)")re");
    for (const kovimg::RegionSizes sizes :
         {kovimg::RegionSizes{0, 0}, {0x4000, 0x8000}, {0x10000, 0}}) {
        const std::string svg = kovimg::flash_map_svg(kovimg::image_flash_map(image, sizes));
        std::map<std::string, std::vector<std::string>> rules;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), rule);
             it != std::sregex_iterator(); ++it)
            rules[(*it)[1]].push_back((*it)[2]);
        std::set<std::string> classes;
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), used);
             it != std::sregex_iterator(); ++it)
            classes.insert((*it)[1]);
        classes.erase("units"), classes.erase("axis"), classes.erase("legend");  // groups
        EXPECT_TRUE(classes.count("mark")) << "no record marked";
        for (const std::string& css : classes) {
            const std::vector<std::string> want{std::string(kovtools::map_colour(css))};
            EXPECT_FALSE(want[0].empty()) << css << " is not in the palette";
            EXPECT_EQ(rules[css], want) << css;
        }
        EXPECT_EQ(rules.size(), classes.size()) << "a fill rule for a class nothing draws";
    }
}

TEST(Kovimg, NumbersOnTheCommandLine) {
    EXPECT_EQ(kovimg::parse_number("256K"), 0x40000u);
    EXPECT_EQ(kovimg::parse_number("1M"), 0x100000u);
    EXPECT_EQ(kovimg::parse_number("0x2000"), 0x2000u);
    EXPECT_EQ(kovimg::parse_number("F100"), 0xF100u);
    // Digits without a suffix are hexadecimal, so the nine of "123456789" need more than 32 bits,
    // though the same digits in decimal would fit.
    for (const char* bad : {"", "K", "12G", "0x", "123456789", "1.5M"})
        EXPECT_THROW(kovimg::parse_number(bad), std::invalid_argument) << bad;
    // A single character stands for its own code, '8' for 38h, not for the number 8.
    EXPECT_EQ(kovimg::parse_byte("8"), 0x38);
    EXPECT_EQ(kovimg::parse_byte("0x38"), 0x38);
    EXPECT_EQ(kovimg::parse_hex_bytes("00:11:aa"), (std::vector<uint8_t>{0x00, 0x11, 0xAA}));
    // Three digits leave half a byte over.
    EXPECT_THROW(kovimg::parse_hex_bytes("001"), std::invalid_argument);
    EXPECT_THROW(kovimg::parse_hex_bytes("0G"), std::invalid_argument);
}

}  // namespace
