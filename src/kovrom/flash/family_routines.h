// A family row's routines: its identify, which the probe calls, and the
// erase and program of its command set, which the direct passes call.
#pragma once

#include <stdint.h>

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/flash/probe_trace.h"
#include "kovrom/run/family_state.h"

namespace kovrom {

// Reads the part's ID the family's way, its trace line to `trace` (the
// JEDEC and firmware-hub reads make one); on an ID the family accepts, sets
// `part` as the accepted row says, runs the family's set-up steps and
// returns true. An empty row makes no bus cycle.
bool identify_family(const FlashFamily& family, FamilyState* part, ProbeTrace trace);

// Erases the sectors or block that hold [address, address + count), as the
// family and what identification learnt of the part (`part`) say.
bool erase_with_family(const FlashFamily& family, const FamilyState& part, uint32_t address,
                       uint16_t count);
bool program_with_family(const FlashFamily& family, uint32_t destination, const uint8_t* source,
                         uint16_t count);

}  // namespace kovrom
