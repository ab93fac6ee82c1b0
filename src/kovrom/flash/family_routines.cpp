#include "kovrom/flash/family_routines.h"

#include <stdint.h>

#include "kovrom/flash/block_registers.h"
#include "kovrom/flash/command_bytes.h"
#include "kovrom/flash/flash_base.h"
#include "kovrom/flash/fwh_commands.h"
#include "kovrom/flash/gtk_commands.h"
#include "kovrom/flash/jedec_commands.h"
#include "kovrom/flash/page_write_commands.h"
#include "kovrom/flash/sst28_commands.h"

namespace kovrom {

namespace {

// The family state starts with the sector erase, which a family whose IDs
// set no erase command keeps.
static_assert(FamilyState{}.erase_command == jedec_sector_erase);

uint16_t read_id(const FlashFamily& family, ProbeTrace trace) {
    switch (family.id_read) {
        case IdRead::none:
            break;
        case IdRead::jedec:
            return read_jedec_id(family.addressing, trace);
        case IdRead::firmware_hub:
            return read_fwh_id(trace);
        case IdRead::sst28:
            return read_sst28_id();
        case IdRead::gtk:
            return read_gtk_id(family.addressing);
    }
    return no_id_read;
}

void set_up(const FlashFamily& family, uint16_t id, FamilyState* part) {
    switch (family.set_up) {
        case SetUp::none:
            return;
        case SetUp::block_registers_256k:
            clear_block_registers_256k();
            return;
        case SetUp::block_registers_512k:
            clear_block_registers_512k();
            return;
        case SetUp::fwh_unlock:
            part->blocks_left_locked = unlock_fwh_blocks(id);
            return;
        case SetUp::gtk:
            send_gtk_command_cycles(family.addressing);
            return;
    }
}

}  // namespace

bool identify_family(const FlashFamily& family, FamilyState* part, ProbeTrace trace) {
    if (family.id_read == IdRead::none) return false;
    const uint16_t id = read_id(family, trace);
    const AcceptedId* row = family.accepted;
    while (row->id != accepted_end && row->id != id) ++row;
    if (row->id == accepted_end) return false;
    part->identified_id = id;
    if (row->sector_size != keep_sector_size) part->sector_size = row->sector_size;
    if (row->erase_command != keep_erase_command) part->erase_command = row->erase_command;
    if (family.id_read == IdRead::gtk) leave_gtk_id_mode(family.addressing);
    set_up(family, id, part);
    return true;
}

bool erase_with_family(const FlashFamily& family, const FamilyState& part, uint32_t address,
                       uint16_t count) {
    switch (family.commands) {
        case CommandSet::none:
            break;
        case CommandSet::jedec:
            return jedec_erase(family.addressing, part, address, count);
        case CommandSet::firmware_hub:
            return fwh_erase(address, count);
        case CommandSet::sst28:
            return sst28_erase(address, count);
        case CommandSet::page_write:
            return page_write_erase(address, count);
    }
    return false;
}

bool program_with_family(const FlashFamily& family, uint32_t destination, const uint8_t* source,
                         uint16_t count) {
    switch (family.commands) {
        case CommandSet::none:
            break;
        case CommandSet::jedec:
            return jedec_program(family.addressing, destination, source, count);
        case CommandSet::firmware_hub:
            return fwh_program(destination, source, count);
        case CommandSet::sst28:
            return sst28_program(destination, source, count);
        case CommandSet::page_write:
            return page_program(family.addressing, destination, source, count);
    }
    return false;
}

}  // namespace kovrom
