// The ROM file's name in the run state, as the command-line parser leaves
// it, for calling the file routines outside a whole run.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "kovrom/run/run_state.h"

namespace kovrom_test {

inline void name_rom_file(const std::string& name) {
    ASSERT_LE(name.size(), 62u);
    std::copy(name.begin(), name.end(), kovrom::run.rom_file.file_name);
    kovrom::run.rom_file.file_name[name.size()] = '\0';
}

// And its size taken, as the dispatch leaves it for the direct path.
inline void name_rom_file(const std::string& name, uint32_t file_size) {
    name_rom_file(name);
    kovrom::run.rom_file.file_size = file_size;
}

}  // namespace kovrom_test
