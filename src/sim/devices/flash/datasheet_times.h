// Typical busy times of the flash parts, one row per kind of part, as the
// datasheets give them. The part models charge these figures, and the update
// benchmark builds its floor from the same rows, so a ratio over 1 there is
// time that the flashing program and the bus add, not a difference of two
// chosen numbers. Each figure says how firm it is.
#pragma once

#include <cstdint>

#include "sim/devices/flash/flash_model.h"

namespace sim::datasheet {

enum class Basis : uint8_t {
    typical,  // the part's own datasheet, typical figure
    sibling,  // typical figures of sibling parts' datasheets
    maximum,  // the datasheet gives only a maximum
    chosen,   // no source: a plausible figure, so that the model has one
};

struct PartTimes {
    const char* kind;  // the parts whose datasheets the figures come from
    BusyTimes busy;
    Basis program;  // of busy.program_ns
    Basis erase;    // of the sector and block erase
    Basis chip_erase;
};

inline constexpr uint64_t us = 1000, ms = 1000 * us, s = 1000 * ms;

inline constexpr PartTimes sst39{
    .kind = "SST39SF/VF, SST49LF",
    .busy = {.program_ns = 14 * us,
             .sector_erase_ns = 18 * ms,
             .block_erase_ns = 18 * ms,
             .chip_erase_ns = 70 * ms},
    .program = Basis::typical,
    .erase = Basis::typical,
    .chip_erase = Basis::typical,
};

// The chip erase (30, 30) has no figure: ten sectors' worth.
inline constexpr PartTimes sst28{
    .kind = "SST28SF040A",
    .busy = {.program_ns = 35 * us,
             .sector_erase_ns = 2 * ms,
             .block_erase_ns = 2 * ms,
             .chip_erase_ns = 20 * ms},
    .program = Basis::typical,
    .erase = Basis::typical,
    .chip_erase = Basis::chosen,
};

// One erase time for sector, block and chip.
inline constexpr PartTimes pm49{
    .kind = "Pm49FL004",
    .busy = {.program_ns = 25 * us,
             .sector_erase_ns = 50 * ms,
             .block_erase_ns = 50 * ms,
             .chip_erase_ns = 50 * ms},
    .program = Basis::typical,
    .erase = Basis::typical,
    .chip_erase = Basis::typical,
};

// The datasheets give 25 to 100 ms for an erase: the middle for a sector or
// block, the top for the whole chip.
inline constexpr PartTimes winbond{
    .kind = "W49F002U, W39V040FA",
    .busy = {.program_ns = 35 * us,
             .sector_erase_ns = 50 * ms,
             .block_erase_ns = 50 * ms,
             .chip_erase_ns = 100 * ms},
    .program = Basis::typical,
    .erase = Basis::typical,
    .chip_erase = Basis::typical,
};

// No busy times of their own: the W49F002U's. They switch to and from ID
// mode only about 10 us after the command (a datasheet figure).
inline constexpr PartTimes w49v002{
    .kind = "W49V002FA, W49V002A",
    .busy = {.program_ns = 35 * us,
             .sector_erase_ns = 50 * ms,
             .block_erase_ns = 50 * ms,
             .chip_erase_ns = 100 * ms,
             .id_settle_ns = 10 * us},
    .program = Basis::chosen,
    .erase = Basis::chosen,
    .chip_erase = Basis::chosen,
};

// Am29F002/040, MX29F002/040, HY29F040, A29002/040, EN29F002, M29F002:
// 7 to 9 us a byte and 0.7 to 1 s a 64 KiB sector; the model takes 8 us and
// 1 s. No chip erase figure: eight sectors' worth.
inline constexpr PartTimes amd_5v{
    .kind = "5 V AMD-type parts",
    .busy = {.program_ns = 8 * us,
             .sector_erase_ns = 1 * s,
             .block_erase_ns = 1 * s,
             .chip_erase_ns = 8 * s},
    .program = Basis::sibling,
    .erase = Basis::sibling,
    .chip_erase = Basis::chosen,
};

// 82802AB/AC, M50FW040/080: 10 to 20 us a byte, about 1 s a 64 KiB block.
// A firmware hub has no chip erase.
inline constexpr PartTimes fwh{
    .kind = "firmware hub",
    .busy = {.program_ns = 15 * us,
             .sector_erase_ns = 1 * s,
             .block_erase_ns = 1 * s,
             .chip_erase_ns = 8 * s},
    .program = Basis::sibling,
    .erase = Basis::sibling,
    .chip_erase = Basis::chosen,
};

// 10 us a byte from its datasheet; the block erase of the firmware hubs.
inline constexpr PartTimes st_lpc{
    .kind = "M50LPW040",
    .busy = {.program_ns = 10 * us,
             .sector_erase_ns = 1 * s,
             .block_erase_ns = 1 * s,
             .chip_erase_ns = 8 * s},
    .program = Basis::typical,
    .erase = Basis::sibling,
    .chip_erase = Basis::chosen,
};

// W29C020/040: the program time is the whole page's write cycle, given only
// as a maximum (10 ms). No erase command but the chip erase, which has no
// figure.
inline constexpr PartTimes page_write{
    .kind = "W29C020, W29C040",
    .busy = {.program_ns = 10 * ms,
             .sector_erase_ns = 0,
             .block_erase_ns = 0,
             .chip_erase_ns = 50 * ms},
    .program = Basis::maximum,
    .erase = Basis::chosen,
    .chip_erase = Basis::chosen,
};

}  // namespace sim::datasheet
