// What the platform layer keeps for the run: the refresh toggle's health
// and the descriptor table of the flat mode switch.
#pragma once

#include <stdint.h>

namespace kovrom {

struct TimeBaseState {
    // Set once a wait has found the toggle stuck; from then on the waits of
    // the run count port reads or polls instead of level changes.
    bool refresh_toggle_stuck = false;
};

// Four global descriptors. Entry 1 doubles as the pseudo-descriptor that
// loads the table register: its limit word is the table limit and its base
// bytes hold the table's linear address, filled in before every load. It
// lives in the program's data, which the tiny model shares with the code.
struct FlatDescriptorTable {
    uint8_t bytes[32] = {
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 00h null
        0x20, 0x00, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00,  // 08h table limit and base
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x00, 0x00,  // 10h 64 KiB, byte granular
        0xFF, 0xFF, 0x00, 0x00, 0x00, 0x93, 0x8F, 0x00,  // 18h 4 GiB, 4 KiB granular
    };
};

}  // namespace kovrom
