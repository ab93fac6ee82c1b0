// A board profile the parser must refuse, with the reason it must give.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "sim/board.h"

namespace sim_test {

// Image files named by the profile are looked for in `dir`.
inline void expect_profile_refused(const std::string& profile, const std::filesystem::path& dir,
                                   const char* message_part) {
    try {
        sim::parse_board(profile, dir, "test.toml");
        ADD_FAILURE() << "accepted: " << profile;
    } catch (const sim::BoardError& e) {
        EXPECT_NE(std::string(e.what()).find(message_part), std::string::npos)
            << profile << " -> " << e.what();
    }
}

}  // namespace sim_test
