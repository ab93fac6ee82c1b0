#include "kovrom/flash/probe.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/run/run_state.h"

namespace kovrom {

namespace {

bool found() {
    return run.family.identified_id != no_identified_part;
}

}  // namespace

bool probe_flash_part(uint8_t* row) {
    run.rom_size_code = rom_size_code_none;
    for (uint8_t i = 0; i < probe_list_256k_rows; ++i) {
        probe_list_256k[i].descriptor->identify();
        if (!found()) continue;
        run.rom_size_code = rom_size_code_256k;
        *row = i;
        return true;
    }
    for (uint8_t i = 0; i < probe_list_512k_rows; ++i) {
        probe_list_512k[i].descriptor->identify();
        if (!found()) continue;
        run.rom_size_code = rom_size_code_512k;
        *row = i;
        return true;
    }
    return false;
}

}  // namespace kovrom
