// The command-set families, the probe lists that bind them to a ROM size and
// to the places of the boot block and NVRAM area, and the flash base table.
#pragma once

#include <stdint.h>

namespace kovrom {

// One command-set family. A slot left nullptr is a routine that the family
// does not have yet; the probe and the update must not call through it.
struct FlashPartDescriptor {
    // Reads the part's ID the family's way; on an ID the family accepts, sets
    // the family state and runs the family's set-up steps.
    void (*identify)();
    // Erases the sectors or block that hold [address, address + count).
    bool (*erase)(uint32_t address, uint16_t count);
    bool (*program)(uint32_t destination, const uint8_t* source, uint16_t count);
};

extern const FlashPartDescriptor am29f002_family;
extern const FlashPartDescriptor mx29f002_family;
extern const FlashPartDescriptor sst39sf020_family;
extern const FlashPartDescriptor sst49lf002a_family;
extern const FlashPartDescriptor gtk35lv020_family;
extern const FlashPartDescriptor aaa555_family;
extern const FlashPartDescriptor am29f040_family;
extern const FlashPartDescriptor hy29f040_family;
extern const FlashPartDescriptor fwh_family;
extern const FlashPartDescriptor sst49lf004_family;
extern const FlashPartDescriptor v29c51004_family;
extern const FlashPartDescriptor gtk35lv040_family;
extern const FlashPartDescriptor sst28sf040_family;
extern const FlashPartDescriptor w29c040_family;
extern const FlashPartDescriptor no_family;

// Offsets from 0xFFFF0000: NVRAM from nvram_offset up to boot_block_offset,
// the boot block from there to the top.
struct ProbeRow256 {
    const FlashPartDescriptor* descriptor;
    uint16_t nvram_offset;
    uint16_t boot_block_offset;
};

// Distances below 4 GiB: the boot block is the top boot_block_length bytes,
// the NVRAM area runs from 4 GiB - nvram_distance up to it.
struct ProbeRow512 {
    const FlashPartDescriptor* descriptor;
    uint32_t nvram_distance;
    uint32_t boot_block_length;
};

inline constexpr unsigned probe_list_256k_rows = 10;
inline constexpr unsigned probe_list_512k_rows = 9;

// A part found in probe_list_256k is 256 KiB (ROM size code '2'); the empty
// rows keep every family's row index fixed.
extern const ProbeRow256 probe_list_256k[probe_list_256k_rows];
// A part found in probe_list_512k is 512 KiB (ROM size code '3').
extern const ProbeRow512 probe_list_512k[probe_list_512k_rows];

// Flash base by ROM size code '0'..'6'.
inline constexpr unsigned flash_base_table_entries = 7;
extern const uint32_t flash_base_table[flash_base_table_entries];

// The base for a ROM size code. A code outside '0'..'6' has no base: the
// result is false and *base is left alone, so the caller reads no ID at a
// made-up address and the part stays unidentified.
bool flash_base_for_code(uint8_t code, uint32_t* base);

}  // namespace kovrom
