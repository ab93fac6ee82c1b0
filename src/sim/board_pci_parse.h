// Reading the [[pci]] and [chipset] sections of a board profile.
#pragma once

#include <toml++/toml.h>
#include <string_view>

#include "sim/board_pci.h"

namespace sim {

// The keys of a profile's top-level table that belong to this parser.
bool chipset_profile_key(std::string_view key);

// Reads the `pci` array and the `chipset` table of a profile, if present.
// Throws BoardError (naming `source_name`) on anything it cannot accept.
ChipsetProfile parse_chipset_profile(const toml::table& root, std::string_view source_name);

}  // namespace sim
