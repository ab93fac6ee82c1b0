// The flash parts of the direct harness's boards, each a part model of the
// simulator (the hardware), with what the harness holds about it on its own
// and never asks the utility: whether the utility takes its ID, and where
// the firmware keeps its boot block and NVRAM area on such a board, as
// distances below 4 GiB (the boot block is the top `boot_block` bytes, the
// NVRAM area runs from 4 GiB - `nvram_distance` up to it).
#pragma once

#include <cstdint>

#include "sim/devices/flash/flash_model.h"

namespace kovrom_fuzz {

struct DirectPart {
    const char* model;  // a name of the simulator's part table
    bool taken;         // the utility identifies it and updates it
    uint32_t nvram_distance = 0;
    uint32_t boot_block = 0;
};

extern const DirectPart direct_parts[];
extern const unsigned direct_part_count;

// The simulator's row of `part`.
const sim::FlashModel& model_of(const DirectPart& part);

// How the part takes commands and ends a program or erase, from its model.
enum class PartKind : uint8_t {
    jedec_dq5,       // JEDEC commands; a bit that will not program: DQ5 and toggling until reset
    jedec_readback,  // JEDEC commands; a timed program: only a read-back finds a bad bit
    firmware_hub,    // single-write commands and a status register
    sst28,           // SST 28SF040: no unlock cycles, 256-byte sectors
    page_write,      // a page written as a whole, no erase
};
PartKind kind_of(const sim::FlashModel& model);

}  // namespace kovrom_fuzz
