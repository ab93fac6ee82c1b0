// The flash catalogue's fixed data: the identification words of the part
// list (their names and order are what the L run prints), the families in
// probe order with the boot block and NVRAM areas each row places, and the
// flash base for each ROM size code.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "kovrom/flash/family_routines.h"
#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/flash/flash_part_names.h"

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

// A row as the probe and the passes see it: how it reads the ID, the unlock
// offsets, the first ID it accepts (0 for an empty row), its set-up, the
// command set that erases and programs, and the size and areas of a find.
struct FamilyCase {
    kovrom::IdRead read;
    uint16_t first;
    uint16_t second;
    uint16_t first_id;
    kovrom::SetUp set_up;
    kovrom::CommandSet commands;
    uint8_t rom_size_code;
    Areas areas;
};

TEST(FlashCatalogue, FamilyRowsKeepTheirProbeOrderIdReadCommandsAndAreas) {
    using namespace kovrom;
    using enum IdRead;
    const Areas top_16k = {0xFFFF8000u, 0xFFFFC000u};
    const Areas top_64k = {0xFFFD0000u, 0xFFFF0000u};
    constexpr kovrom::SetUp plain = kovrom::SetUp::none;
    constexpr CommandSet jedec_set = CommandSet::jedec;
    // The empty rows hold their places among the 256 KiB parts.
    const FamilyCase empty = {none, 0, 0, 0, plain, CommandSet::none, '2', top_16k};
    const FamilyCase expected[] = {
        empty,
        {jedec, 0x555, 0xAAA, 0xDC01, plain, jedec_set, '2', top_16k},  // AM29F002
        empty,
        {jedec, 0x555, 0x2AA, 0xB0C2, plain, jedec_set, '2', top_16k},  // MX29F002
        empty,
        {jedec, 0x5555, 0x2AAA, 0x32DA, plain, jedec_set, '2', top_16k},  // SST39SF020
        {jedec, 0x5555, 0x2AAA, 0x57BF, kovrom::SetUp::block_registers_256k, jedec_set, '2',
         top_16k},
        empty,
        empty,
        {gtk, 0x5555, 0x2AAA, 0x019B, kovrom::SetUp::gtk, jedec_set, '2', top_16k},  // GTK 35LV020
        {jedec, 0xAAA, 0x555, 0xD204, plain, jedec_set, '3', top_64k},
        {jedec, 0x5555, 0x2AAA, 0x9497, plain, jedec_set, '3', top_64k},  // AM29F040
        {jedec, 0x555, 0x2AA, 0xA4AD, plain, jedec_set, '3', top_64k},    // HY29F040
        {firmware_hub, 0, 0, 0xAD89, kovrom::SetUp::fwh_unlock, CommandSet::firmware_hub, '3',
         top_64k},
        {jedec, 0x5555, 0x2AAA, 0x58BF, kovrom::SetUp::block_registers_512k, jedec_set, '3',
         top_64k},
        {jedec, 0x5555, 0x2AAA, 0x0340, plain, jedec_set, '3', top_16k},  // V29C51004
        {gtk, 0x5555, 0x2AAA, 0x849B, plain, jedec_set, '3', top_16k},    // GTK 35LV040
        {sst28, 0, 0, 0x04BF, plain, CommandSet::sst28, '3', top_16k},
        {jedec, 0x5555, 0x2AAA, 0x46DA, plain, CommandSet::page_write, '3', top_16k},  // W29C040
    };
    static_assert(std::size(expected) == flash_family_rows);
    for (unsigned i = 0; i < flash_family_rows; ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const FlashFamily& row = flash_families[i];
        const FamilyCase& c = expected[i];
        EXPECT_EQ(row.id_read, c.read);
        if (c.read == jedec || c.commands == jedec_set) {
            EXPECT_EQ(row.addressing.first, c.first);
            EXPECT_EQ(row.addressing.second, c.second);
        }
        if (c.read != none) {
            ASSERT_NE(row.accepted, nullptr);
            EXPECT_EQ(row.accepted->id, c.first_id);
        }
        EXPECT_EQ(row.set_up, c.set_up);
        EXPECT_EQ(row.commands, c.commands);
        EXPECT_EQ(row.layout.rom_size_code, c.rom_size_code);
        EXPECT_EQ((Areas{0u - row.layout.nvram_distance, 0u - row.layout.boot_block_length}),
                  c.areas);
    }
}

// The page-write family has no erase step: its erase succeeds at once. An
// empty row accepts no ID and so leaves the family state alone.
// A part that a family accepts but the name list lacks is updated under
// the name "Unknow Flash". Each such ID is kept on purpose; a new one (an ID
// added to a family without its name, or a name dropped) must be a decision
// written here, not an accident.
TEST(FlashCatalogue, AcceptedIdsWithoutANameAreTheDecidedOnes) {
    using namespace kovrom;
    std::set<uint16_t> named;
    for (const FlashPartEntry* row = flash_part_names; row->id != flash_part_names_end; ++row)
        named.insert(row->id);
    std::set<uint16_t> unnamed;
    for (const FlashFamily& family : flash_families) {
        if (family.accepted == nullptr) continue;
        for (const AcceptedId* id = family.accepted; id->id != accepted_end; ++id)
            if (named.count(id->id) == 0) unnamed.insert(id->id);
    }
    const std::set<uint16_t> decided = {0x008C, 0x2620, 0x3C20, 0x50BF, 0x53BF,
                                        0x5D9D, 0xA404, 0xB7BF, 0xD204, 0xD7BF};
    EXPECT_EQ(unnamed, decided);
}

TEST(FlashCatalogue, PageWriteFamilyErasesNothingAndAnEmptyRowIdentifiesNothing) {
    const kovrom::FlashFamily& w29c040 = kovrom::flash_families[kovrom::flash_family_rows - 1];
    ASSERT_EQ(w29c040.commands, kovrom::CommandSet::page_write);
    kovrom::FamilyState learnt;
    EXPECT_TRUE(kovrom::erase_with_family(w29c040, learnt, 0xFFF80000u, 0x1000));
    const kovrom::ProbeTrace no_line = [](uint16_t, uint16_t) { ADD_FAILURE() << "a trace line"; };
    EXPECT_FALSE(kovrom::identify_family(kovrom::flash_families[0], &learnt, no_line));
    EXPECT_EQ(learnt.identified_id, kovrom::no_identified_part);
    EXPECT_EQ(learnt.sector_size, 0u);
    EXPECT_EQ(learnt.erase_command, 0x30u);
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
