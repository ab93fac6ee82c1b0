// The [service] section of a board profile: the firmware's flash service.
#pragma once

#include <toml++/toml.h>

#include "sim/board_parse.h"

namespace sim {

void parse_service_section(const toml::node& section, Board& board, const ProfileContext& ctx);

}  // namespace sim
