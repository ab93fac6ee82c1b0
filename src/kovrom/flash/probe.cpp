#include "kovrom/flash/probe.h"

#include "kovrom/flash/family_routines.h"

namespace kovrom {

const FlashFamily* probe_flash_part(ProbeTrace trace, FamilyState* part, uint8_t* rom_size_code) {
    *rom_size_code = rom_size_code_none;
    for (const FlashFamily& family : flash_families) {
        if (!identify_family(family, part, trace)) continue;
        *rom_size_code = family.layout.rom_size_code;
        return &family;
    }
    return nullptr;
}

}  // namespace kovrom
