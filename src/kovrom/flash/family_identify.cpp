/*
 * Tries to recognise the flash part as a member of one command-set family at a time. Each public
 * routine hands identify_with a description: how to read the ID, at which unlock addresses, which
 * IDs to accept and what to set up afterwards. identify_with reads the ID, walks the accepted list
 * and returns without writing run.family when nothing matches. On a match it stores the ID,
 * overrides sector size and erase command where the row gives them, and then runs the set-up step.
 */
#include "kovrom/flash/family_identify.h"

#include <stdint.h>

#include "kovrom/flash/block_registers.h"
#include "kovrom/flash/gtk_parts.h"
#include "kovrom/flash/id_reads.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

// Leaves sector_size as it was; 0 cannot play this part because some rows store 0 as their size.
constexpr uint16_t keep_sector_size = 0xFFFF;
constexpr uint8_t keep_erase_command = 0x00;
// Shares its value with a read that gave FFFFh, so such a read runs to the end of the list and is
// rejected.
constexpr uint16_t accepted_end = 0xFFFF;

// One accepted ID and the family state it sets beside identified_id.
struct AcceptedId {
    uint16_t id;
    uint16_t sector_size = keep_sector_size;
    uint8_t erase_command = keep_erase_command;
};

enum class IdRead : uint8_t { jedec, fwh, sst28, gtk };
enum class SetUp : uint8_t { none, block_registers_256k, block_registers_512k, fwh_unlock, gtk };

struct FamilyIdentification {
    IdRead read;
    JedecAddressing addressing;  // for IdRead::jedec
    const AcceptedId* accepted;  // ended by accepted_end
    SetUp set_up;
};

constexpr AcceptedId am29f002_ids[] = {{0xDC01}, {0xB001}, {0xB020}, {0x921C}, {accepted_end}};
constexpr AcceptedId mx29f002_ids[] = {{0xB0C2}, {0x36C2}, {0x8C37}, {0x1D9D}, {accepted_end}};
constexpr AcceptedId sst39sf020_ids[] = {
    {0x32DA, 0, 0x30},      {0xB0DA, 0, 0x30},      {0x0BDA, 0, 0x30},      {0x081F, 0, 0x30},
    {0x5D9D, 0, 0x30},      {0x008C, 0, 0x30},      {0xB0AD, 0, 0x30},      {0xB6BF, 0x1000, 0x30},
    {0xD6BF, 0x1000, 0x30}, {0x76BF, 0x1000, 0x30}, {0x61BF, 0x1000, 0x30}, {0x0240, 0x200, 0x30},
    {0x8240, 0x200, 0x30},  {0xA17F, 0x200, 0x30},  {accepted_end},
};
constexpr AcceptedId sst49lf002a_ids[] = {{0x57BF, 0x1000, 0x30}, {accepted_end}};
constexpr AcceptedId gtk35lv020_ids[] = {{0x019B, 0x800}, {accepted_end}};
constexpr AcceptedId aaa555_ids[] = {{0xD204}, {accepted_end}};
constexpr AcceptedId am29f040_ids[] = {{0x9497}, {0xA401}, {0x8637}, {0x40AD},
                                       {0x53BF}, {0x51BF}, {0xB7BF}, {accepted_end}};
// A401h is also in am29f040_ids; the two families read the ID with different unlock addresses, and
// if both reads give it, the order of the calls decides.
constexpr AcceptedId hy29f040_ids[] = {{0xA4AD}, {0xA4C2}, {0xA401}, {0xA404}, {accepted_end}};
constexpr AcceptedId fwh_ids[] = {{0xAD89}, {0x2C20}, {0x2620}, {0x3C20}, {accepted_end}};
constexpr AcceptedId sst49lf004_ids[] = {
    {0x58BF, keep_sector_size, 0x50}, {0x60BF, keep_sector_size, 0x50},
    {0x50BF, keep_sector_size, 0x50}, {0x6E9D, keep_sector_size, 0x50},
    {0x34DA, keep_sector_size, 0x30}, {accepted_end},
};
constexpr AcceptedId v29c51004_ids[] = {
    {0x0340, 0x400}, {0xAF7F, 0x400}, {0x0342, 0x400}, {0xD7BF, 0x1000}, {accepted_end}};
constexpr AcceptedId gtk35lv040_ids[] = {{0x849B, 0x800}, {accepted_end}};
constexpr AcceptedId sst28sf040_ids[] = {{0x04BF}, {accepted_end}};
constexpr AcceptedId w29c040_ids[] = {{0x46DA}, {accepted_end}};

uint16_t read_id(const FamilyIdentification& family) {
    switch (family.read) {
        case IdRead::jedec:
            return read_jedec_id(family.addressing);
        case IdRead::fwh:
            return read_fwh_id();
        case IdRead::sst28:
            return read_sst28_id();
        case IdRead::gtk:
            return read_gtk_id();
    }
    return no_id_read;
}

void set_up(SetUp step, uint16_t id) {
    switch (step) {
        case SetUp::none:
            return;
        case SetUp::block_registers_256k:
            clear_block_registers_256k();
            return;
        case SetUp::block_registers_512k:
            clear_block_registers_512k();
            return;
        case SetUp::fwh_unlock:
            // The only step whose result is kept: the unlock takes the ID and its answer goes to
            // run.family.
            run.family.blocks_left_locked = unlock_fwh_blocks(id);
            return;
        case SetUp::gtk:
            send_gtk_command_cycles();
            return;
    }
}

// Linear search in which accepted_end must close every list, as nothing else stops the walk on an
// unlisted ID. For 0240h in sst39sf020_ids the walk stops at the twelfth row, which sets sector
// size 200h and erase command 30h.
void identify_with(const FamilyIdentification& family) {
    const uint16_t id = read_id(family);
    const AcceptedId* row = family.accepted;
    while (row->id != accepted_end && row->id != id) ++row;
    if (row->id == accepted_end) return;
    FamilyState& state = run.family;
    state.identified_id = id;
    // Tested field by field, so 019Bh replaces the sector size with 800h and keeps the erase
    // command.
    if (row->sector_size != keep_sector_size) state.sector_size = row->sector_size;
    if (row->erase_command != keep_erase_command) state.erase_command = row->erase_command;
    // Comes before set_up so that the GTK command cycles follow the exit from ID mode.
    if (family.read == IdRead::gtk) leave_gtk_id_mode();
    set_up(family.set_up, id);
}

// Filler for the read kinds that take no addressing; read_id passes the field on only for
// IdRead::jedec.
constexpr JedecAddressing no_addressing = {0, 0};

}  // namespace

void identify_am29f002() {
    identify_with({IdRead::jedec, addr_555_aaa, am29f002_ids, SetUp::none});
}
void identify_mx29f002() {
    identify_with({IdRead::jedec, addr_555_2aa, mx29f002_ids, SetUp::none});
}
void identify_sst39sf020() {
    identify_with({IdRead::jedec, addr_5555_2aaa, sst39sf020_ids, SetUp::none});
}
void identify_sst49lf002a() {
    identify_with({IdRead::jedec, addr_5555_2aaa, sst49lf002a_ids, SetUp::block_registers_256k});
}
void identify_gtk35lv020() {
    identify_with({IdRead::gtk, no_addressing, gtk35lv020_ids, SetUp::gtk});
}
void identify_aaa555() {
    identify_with({IdRead::jedec, addr_aaa_555, aaa555_ids, SetUp::none});
}
void identify_am29f040() {
    identify_with({IdRead::jedec, addr_5555_2aaa, am29f040_ids, SetUp::none});
}
void identify_hy29f040() {
    identify_with({IdRead::jedec, addr_555_2aa, hy29f040_ids, SetUp::none});
}
void identify_fwh() {
    identify_with({IdRead::fwh, no_addressing, fwh_ids, SetUp::fwh_unlock});
}
void identify_sst49lf004() {
    identify_with({IdRead::jedec, addr_5555_2aaa, sst49lf004_ids, SetUp::block_registers_512k});
}
void identify_v29c51004() {
    identify_with({IdRead::jedec, addr_5555_2aaa, v29c51004_ids, SetUp::none});
}
void identify_gtk35lv040() {
    // Same ID read as the 35LV020, but no command cycles follow; ID mode is still left on a match.
    identify_with({IdRead::gtk, no_addressing, gtk35lv040_ids, SetUp::none});
}
void identify_sst28sf040() {
    identify_with({IdRead::sst28, no_addressing, sst28sf040_ids, SetUp::none});
}
void identify_w29c040() {
    identify_with({IdRead::jedec, addr_5555_2aaa, w29c040_ids, SetUp::none});
}

}  // namespace kovrom
