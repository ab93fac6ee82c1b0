// The board profile's TOML text: every key the board parser reads, each
// with a comment saying where its value came from, and at the top what the
// profile could not learn.
#pragma once

#include <string>

#include "learnt_board.h"
#include "save_file.h"

namespace kovprofile {

struct ProfileNames {
    std::string name;      // the profile's `name`
    std::string contents;  // the flash contents file, relative to the profile's folder
    std::string inputs;    // what it was made from, for the header
};

std::string profile_text(const LearntBoard& board, const SaveFile& save, const ProfileNames& names);

// Text that can stand in a TOML basic string ("..." with escapes).
std::string toml_string(const std::string& text);

}  // namespace kovprofile
