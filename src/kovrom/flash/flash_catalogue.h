// The command-set families in probe order, one row each, and the flash base
// table that turns the firmware's ROM size code into the base of ID reads.
#pragma once

#include <stdint.h>

#include "kovrom/flash/jedec_addressing.h"

namespace kovrom {

// How a family asks the part for its ID; `none` for an empty row, which
// reads nothing and accepts nothing.
enum class IdRead : uint8_t { none, jedec, firmware_hub, sst28, gtk };
// The command set that erases and programs an identified part.
enum class CommandSet : uint8_t { none, jedec, firmware_hub, sst28, page_write };
// What an accepted ID is followed by before the update.
enum class SetUp : uint8_t { none, block_registers_256k, block_registers_512k, fwh_unlock, gtk };

inline constexpr uint16_t keep_sector_size = 0xFFFF;
inline constexpr uint8_t keep_erase_command = 0x00;
inline constexpr uint16_t accepted_end = 0xFFFF;

// One accepted ID and the family state it sets beside identified_id.
struct AcceptedId {
    uint16_t id;
    uint16_t sector_size = keep_sector_size;
    uint8_t erase_command = keep_erase_command;
};

// The size a find means and where its areas lie, as distances below 4 GiB:
// the boot block is the top boot_block_length bytes, the NVRAM area runs
// from 4 GiB - nvram_distance up to it.
struct PartLayout {
    uint8_t rom_size_code;  // '2' 256 KiB, '3' 512 KiB
    uint32_t nvram_distance;
    uint32_t boot_block_length;
};

inline constexpr PartLayout layout_256k = {'2', 0x8000, 0x4000};
inline constexpr PartLayout layout_512k = {'3', 0x30000, 0x10000};
// 512 KiB parts whose firmware keeps the 16 KiB areas of the 256 KiB parts.
inline constexpr PartLayout layout_512k_small_areas = {'3', 0x8000, 0x4000};

struct FlashFamily {
    IdRead id_read = IdRead::none;
    CommandSet commands = CommandSet::none;
    // The unlock offsets of the JEDEC and GTK ID reads and of the JEDEC and
    // page-write erase and program; unused by the other command sets.
    JedecAddressing addressing = {0, 0};
    const AcceptedId* accepted = nullptr;  // ended by accepted_end
    SetUp set_up = SetUp::none;
    PartLayout layout = layout_256k;
};

// The ten rows of the 256 KiB parts, with their empty rows in place, then
// the nine of the 512 KiB parts.
inline constexpr unsigned flash_family_rows = 19;
extern const FlashFamily flash_families[flash_family_rows];

// Flash base by ROM size code '0'..'6'.
inline constexpr unsigned flash_base_table_entries = 7;
extern const uint32_t flash_base_table[flash_base_table_entries];

// The base for a ROM size code. A code outside '0'..'6' has no base: the
// result is false and *base is left alone, so the caller reads no ID at a
// made-up address and the part stays unidentified.
bool flash_base_for_code(uint8_t code, uint32_t* base);

}  // namespace kovrom
