#include "kovrom/flash/flash_catalogue.h"

#include "kovrom/flash/command_bytes.h"

namespace kovrom {

namespace {

// Rows with an ID alone leave sector size and erase command as they were. The word has the device
// code on top: DC01h is device DCh of manufacturer 01h.
constexpr AcceptedId am29f002_ids[] = {{0xDC01}, {0xB001}, {0xB020}, {0x921C}, {accepted_end}};
constexpr AcceptedId mx29f002_ids[] = {{0xB0C2}, {0x36C2}, {0x8C37}, {0x1D9D}, {accepted_end}};
// Sector size 0 is stored like any other value, since only FFFFh means keep: 32DAh sets 0, B6BFh
// sets 1000h and 0240h sets 200h.
constexpr AcceptedId sst39sf020_ids[] = {
    {0x32DA, 0, jedec_sector_erase},
    {0xB0DA, 0, jedec_sector_erase},
    {0x0BDA, 0, jedec_sector_erase},
    {0x081F, 0, jedec_sector_erase},
    {0x5D9D, 0, jedec_sector_erase},
    {0x008C, 0, jedec_sector_erase},
    {0xB0AD, 0, jedec_sector_erase},
    {0xB6BF, 0x1000, jedec_sector_erase},
    {0xD6BF, 0x1000, jedec_sector_erase},
    {0x76BF, 0x1000, jedec_sector_erase},
    {0x61BF, 0x1000, jedec_sector_erase},
    {0x0240, 0x200, jedec_sector_erase},
    {0x8240, 0x200, jedec_sector_erase},
    {0xA17F, 0x200, jedec_sector_erase},
    {accepted_end},
};
constexpr AcceptedId sst49lf002a_ids[] = {{0x57BF, 0x1000, jedec_sector_erase}, {accepted_end}};
constexpr AcceptedId gtk35lv020_ids[] = {{0x019B, 0x800}, {accepted_end}};
constexpr AcceptedId aaa555_ids[] = {{0xD204}, {accepted_end}};
constexpr AcceptedId am29f040_ids[] = {{0x9497}, {0xA401}, {0x8637}, {0x40AD},
                                       {0x53BF}, {0x51BF}, {0xB7BF}, {accepted_end}};
// A401h also stands in am29f040_ids; a part is matched by it here only if the earlier read, made
// with other unlock offsets, gave a different word.
constexpr AcceptedId hy29f040_ids[] = {{0xA4AD}, {0xA4C2}, {0xA401}, {0xA404}, {accepted_end}};
constexpr AcceptedId fwh_ids[] = {{0xAD89}, {0x2C20}, {0x2620}, {0x3C20}, {accepted_end}};
// The erase command varies within the family: the first four erase by block with 50h, 34DAh by
// sector with 30h.
constexpr AcceptedId sst49lf004_ids[] = {
    {0x58BF, keep_sector_size, jedec_block_erase},  {0x60BF, keep_sector_size, jedec_block_erase},
    {0x50BF, keep_sector_size, jedec_block_erase},  {0x6E9D, keep_sector_size, jedec_block_erase},
    {0x34DA, keep_sector_size, jedec_sector_erase}, {accepted_end},
};
// D7BFh alone sets sector size 1000h, the others 400h; none touches the erase command.
constexpr AcceptedId v29c51004_ids[] = {
    {0x0340, 0x400}, {0xAF7F, 0x400}, {0x0342, 0x400}, {0xD7BF, 0x1000}, {accepted_end}};
constexpr AcceptedId gtk35lv040_ids[] = {{0x849B, 0x800}, {accepted_end}};
constexpr AcceptedId sst28sf040_ids[] = {{0x04BF}, {accepted_end}};
constexpr AcceptedId w29c040_ids[] = {{0x46DA}, {accepted_end}};

// An empty row of the 256 KiB parts: it keeps the rows after it in place.
constexpr FlashFamily empty_row = {};

}  // namespace

// The probe tries the rows in this order and takes the first that accepts
// the ID its own read gives; so of two families that accept an ID (A401h)
// the earlier wins.
constexpr FlashFamily flash_families[flash_family_rows] = {
    empty_row,
    // AM29F002
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_555_aaa,
     .accepted = am29f002_ids},
    empty_row,
    // MX29F002
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_555_2aa,
     .accepted = mx29f002_ids},
    empty_row,
    // SST39SF020
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = sst39sf020_ids},
    // SST49LF002A
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = sst49lf002a_ids,
     .set_up = SetUp::block_registers_256k},
    empty_row,
    empty_row,
    // GTK 35LV020
    {.id_read = IdRead::gtk,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = gtk35lv020_ids,
     .set_up = SetUp::gtk},

    // AAA/555
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_aaa_555,
     .accepted = aaa555_ids,
     .layout = layout_512k},
    // AM29F040
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = am29f040_ids,
     .layout = layout_512k},
    // HY29F040
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_555_2aa,
     .accepted = hy29f040_ids,
     .layout = layout_512k},
    // Firmware hub
    {.id_read = IdRead::firmware_hub,
     .commands = CommandSet::firmware_hub,
     .accepted = fwh_ids,
     .set_up = SetUp::fwh_unlock,
     .layout = layout_512k},
    // SST49LF004
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = sst49lf004_ids,
     .set_up = SetUp::block_registers_512k,
     .layout = layout_512k},
    // V29C51004
    {.id_read = IdRead::jedec,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = v29c51004_ids,
     .layout = layout_512k_small_areas},
    // GTK 35LV040
    {.id_read = IdRead::gtk,
     .commands = CommandSet::jedec,
     .addressing = addr_5555_2aaa,
     .accepted = gtk35lv040_ids,
     .layout = layout_512k_small_areas},
    // SST28SF040
    {.id_read = IdRead::sst28,
     .commands = CommandSet::sst28,
     .accepted = sst28sf040_ids,
     .layout = layout_512k_small_areas},
    // W29C040
    {.id_read = IdRead::jedec,
     .commands = CommandSet::page_write,
     .addressing = addr_5555_2aaa,
     .accepted = w29c040_ids,
     .layout = layout_512k_small_areas},
};

// Entry n belongs to code '0' + n and lies the ROM size below 4 GiB: '0' 64 KiB, '2' 256 KiB, '3'
// 512 KiB, '4' 1 MiB. Codes '5' and '6' repeat the 1 MiB base. The extern declaration in the
// header gives this constexpr table its external linkage.
constexpr uint32_t flash_base_table[flash_base_table_entries] = {
    0xFFFF0000u, 0xFFFE0000u, 0xFFFC0000u, 0xFFF80000u, 0xFFF00000u, 0xFFF00000u, 0xFFF00000u,
};

bool flash_base_for_code(uint8_t code, uint32_t* base) {
    // Guards the index below: '7' would read entry 7, one past the last. For '2' the index is 2
    // and the base FFFC0000h.
    if (code < '0' || code > '6') return false;
    *base = flash_base_table[code - '0'];
    return true;
}

}  // namespace kovrom
