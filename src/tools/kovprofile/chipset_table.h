// The south bridges a profile can give a board, by the name the chipset
// line prints: each row is the simulator's bridge model with the PCI IDs
// and registers that bridge's datasheet gives, on the bus 0 of a board of
// that chipset (its host bridge at device 0).
#pragma once

#include <cstdint>
#include <string_view>

namespace kovprofile {

struct ChipsetRow {
    const char* key = nullptr;      // the name --chipset also takes (as the boards folder names it)
    const char* printed = nullptr;  // the name on the "Chipset Vendor : " line; nullptr: no line
    const char* bridge = nullptr;   // what the hardware is
    uint16_t host_vendor = 0;
    uint16_t host_device = 0;
    uint8_t device = 0;  // the south bridge's device on bus 0; 0: there is none
    uint16_t vendor = 0;
    uint16_t device_id = 0;
    uint8_t revision = 0;
    const char* model = nullptr;      // the simulator's bridge model; nullptr: one with no say
    const char* registers = nullptr;  // as the firmware leaves them: write enable off
    const char* extra = nullptr;      // more keys of its [[pci]] table
    const char* sections = nullptr;   // [chipset...] sections the bridge needs
};

// The row the name names, as printed (case, blanks and a trailing
// "Chipset" aside) or as its key; nullptr when none does.
const ChipsetRow* find_chipset(std::string_view name);

// Every row, ended by one whose key is nullptr.
extern const ChipsetRow chipset_rows[];

}  // namespace kovprofile
