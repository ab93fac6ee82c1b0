// Reading the [[pci]] and [chipset] sections of a board profile.
#pragma once

#include <toml++/toml.h>
#include <string_view>

#include "sim/board_pci.h"

namespace sim {

// The `pci` array of tables ([[pci]]) and the `[chipset]` table of a profile.
// Throw BoardError (naming `source_name`) on anything they cannot accept.
void parse_pci_section(const toml::node& section, ChipsetProfile& out,
                       std::string_view source_name);
void parse_chipset_section(const toml::node& section, ChipsetProfile& out,
                           std::string_view source_name);

}  // namespace sim
