// The JEDEC unlock-cycle command set: the ID read, and the erase and program
// routines shared by the families that speak it.
#pragma once

#include <stdint.h>

#include "kovrom/flash/jedec_addressing.h"
#include "kovrom/flash/probe_trace.h"
#include "kovrom/run/family_state.h"

namespace kovrom {

// The two unlock addresses of erase and program commands.
struct CommandAddresses {
    uint32_t first;   // U1
    uint32_t second;  // U2
};

// Erase and program commands unlock in the top 64 KiB below 4 GiB, whatever
// the part's base: every listed part maps its top there.
inline constexpr uint32_t command_window = 0xFFFF0000u;

inline constexpr CommandAddresses command_addresses(JedecAddressing addressing) {
    return {command_window + addressing.first, command_window + addressing.second};
}

// The two unlock cycles (AAh to U1, 55h to U2), then `code` to U1.
void jedec_command(const CommandAddresses& unlock, uint8_t code);
// AAh, 55h, F0h: back to read-array mode.
void jedec_reset(const CommandAddresses& unlock);

// Waits until two reads in a row at `address` agree in DQ6, the toggle bit
// that changes on every read while an embedded operation runs. False when
// the bound of `bound_toggles` refresh-toggle periods passes first.
bool wait_toggle(uint32_t address, uint32_t bound_toggles);

// Reset, autoselect, the three ways of reading the codes relative to the
// flash base, the trace line to `trace` (when there is one) and a reset
// again.
uint16_t read_jedec_id(JedecAddressing addressing, ProbeTrace trace);

// Erases the sectors that hold [address, address + count), count 0 standing
// for 0x10000, as the identified part's sector_size and erase_command say.
bool jedec_erase(JedecAddressing addressing, const FamilyState& part, uint32_t address,
                 uint16_t count);
// Programs `count` bytes from `source`. Only a part that stays busy past
// the bound fails here: the verify finds bytes that did not take.
bool jedec_program(JedecAddressing addressing, uint32_t destination, const uint8_t* source,
                   uint16_t count);

}  // namespace kovrom
