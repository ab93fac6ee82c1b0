// The flash catalogue's fixed data: the identification words of the part
// list (their names and order are what the L run prints), the families in
// probe order with the boot block and NVRAM areas each row places, and the
// flash base for each ROM size code.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <vector>

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/flash/flash_part_names.h"
#include "kovrom/run/run_state.h"

namespace {

// Low byte the manufacturer code, high byte the device code, in list order:
// a wrong word names an identified part wrongly or not at all.
TEST(FlashCatalogue, PartListCarriesEachPartsIdentificationWordInListOrder) {
    const std::vector<uint16_t> expected = {
        0xB001, 0xDC01, 0x081F, 0xB020, 0x10BF, 0x76BF, 0xB6BF, 0x61BF, 0xD6BF, 0x57BF,
        0xA17F, 0x0240, 0x8240, 0xB0C2, 0x36C2, 0x8C37, 0x1D9D, 0xB0AD, 0x32DA, 0x0BDA,
        0x45DA, 0xB0DA, 0x921C, 0x019B, 0xA4AD, 0x58BF, 0x51BF, 0x04BF, 0x60BF, 0xA401,
        0xA4C2, 0x40AD, 0x01A4, 0x9497, 0x8637, 0xAD89, 0x2C20, 0x849B, 0xAF7F, 0x0340,
        0x0342, 0x46DA, 0x34DA, 0x3DDA, 0x6E9D, 0xAC89, 0x2D20, 0x5ABF, 0xFFFF,
    };
    std::vector<uint16_t> ids;
    for (const kovrom::FlashPartEntry* row = kovrom::flash_part_names;; ++row) {
        ids.push_back(row->id);
        if (row->id == kovrom::flash_part_names_end || ids.size() > expected.size()) break;
    }
    EXPECT_EQ(ids, expected);
}

// Physical start of the NVRAM area and of the boot block, each running up to
// the next one and the boot block to the top of the 4 GiB space.
struct Areas {
    uint32_t nvram;
    uint32_t boot_block;
    bool operator==(const Areas&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Areas& a) {
    return out << std::hex << "NVRAM " << a.nvram << ", boot block " << a.boot_block;
}

struct ProbeCase {
    const kovrom::FlashPartDescriptor* family;
    Areas areas;
};

TEST(FlashCatalogue, ProbeListsKeepEachFamilyInItsRowWithItsAreas) {
    using namespace kovrom;
    // The empty rows hold their places, so a family's row index never moves.
    const Areas top_16k = {0xFFFF8000u, 0xFFFFC000u};
    const ProbeCase list_256k[] = {
        {&no_family, top_16k},          {&am29f002_family, top_16k}, {&no_family, top_16k},
        {&mx29f002_family, top_16k},    {&no_family, top_16k},       {&sst39sf020_family, top_16k},
        {&sst49lf002a_family, top_16k}, {&no_family, top_16k},       {&no_family, top_16k},
        {&gtk35lv020_family, top_16k},
    };
    static_assert(std::size(list_256k) == probe_list_256k_rows);
    for (unsigned i = 0; i < probe_list_256k_rows; ++i) {
        const ProbeRow256& row = probe_list_256k[i];
        EXPECT_EQ(row.descriptor, list_256k[i].family) << "256 KiB row " << i;
        EXPECT_EQ((Areas{0xFFFF0000u + row.nvram_offset, 0xFFFF0000u + row.boot_block_offset}),
                  list_256k[i].areas)
            << "256 KiB row " << i;
    }

    const Areas top_64k = {0xFFFD0000u, 0xFFFF0000u};
    const ProbeCase list_512k[] = {
        {&aaa555_family, top_64k},     {&am29f040_family, top_64k},   {&hy29f040_family, top_64k},
        {&fwh_family, top_64k},        {&sst49lf004_family, top_64k}, {&v29c51004_family, top_16k},
        {&gtk35lv040_family, top_16k}, {&sst28sf040_family, top_16k}, {&w29c040_family, top_16k},
    };
    static_assert(std::size(list_512k) == probe_list_512k_rows);
    for (unsigned i = 0; i < probe_list_512k_rows; ++i) {
        const ProbeRow512& row = probe_list_512k[i];
        EXPECT_EQ(row.descriptor, list_512k[i].family) << "512 KiB row " << i;
        EXPECT_EQ((Areas{0u - row.nvram_distance, 0u - row.boot_block_length}), list_512k[i].areas)
            << "512 KiB row " << i;
    }
}

// The page-write family has no erase step: its erase succeeds at once. The
// empty rows' family accepts no ID and so leaves the family state alone.
TEST(FlashCatalogue, PageWriteFamilyErasesNothingAndTheEmptyFamilyIdentifiesNothing) {
    kovrom::reset_run_state();
    ASSERT_NE(kovrom::w29c040_family.erase, nullptr);
    EXPECT_TRUE(kovrom::w29c040_family.erase(0xFFF80000u, 0x1000));
    ASSERT_NE(kovrom::no_family.identify, nullptr);
    kovrom::no_family.identify();
    EXPECT_EQ(kovrom::run.family.identified_id, kovrom::no_identified_part);
    EXPECT_EQ(kovrom::run.family.sector_size, 0u);
    EXPECT_EQ(kovrom::run.family.erase_command, 0x30u);
}

// Each base is where a ROM of that size code starts below 4 GiB; a code
// outside '0'..'6' has none and leaves the caller's value as it was.
TEST(FlashCatalogue, FlashBaseForEachRomSizeCodeAndNoneOutsideTheTable) {
    const struct {
        uint8_t code;
        bool found;
        uint32_t base;
    } cases[] = {
        {'0', true, 0xFFFF0000u},  // 64 KiB
        {'1', true, 0xFFFE0000u},  // 128 KiB
        {'2', true, 0xFFFC0000u},  // 256 KiB
        {'3', true, 0xFFF80000u},  // 512 KiB
        {'4', true, 0xFFF00000u},  // 1 MiB
        {'5', true, 0xFFF00000u},  {'6', true, 0xFFF00000u},   {'/', false, 0x12345678u},
        {'7', false, 0x12345678u}, {0x00, false, 0x12345678u}, {0xFF, false, 0x12345678u},
    };
    for (const auto& c : cases) {
        uint32_t base = 0x12345678u;
        EXPECT_EQ(kovrom::flash_base_for_code(c.code, &base), c.found) << int{c.code};
        EXPECT_EQ(base, c.base) << int{c.code};
    }
}

}  // namespace
