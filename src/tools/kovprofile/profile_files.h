// Making a profile's files: the save file read, the screen text read, the
// board learnt, the profile written beside its flash contents (the save
// file, or a copy of it) and loaded back by the strict board parser.
#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "learnt_board.h"

namespace kovprofile {

struct ScreenText {
    std::string name;  // for the profile's header; "-" for the standard input
    std::string text;
};

struct ProfileRequest {
    std::filesystem::path save;
    std::vector<ScreenText> screens;
    std::vector<std::string> lines;  // lines given one by one
    BoardOptions options;
    std::filesystem::path out;  // empty: the save file's name with .toml
    std::string name;           // empty: the profile file's name without .toml
};

struct WrittenProfile {
    std::filesystem::path profile;
    std::optional<std::filesystem::path> copy;  // the save file's copy beside the profile
    LearntBoard board;
};

// A file that cannot be read or written, or would be replaced.
class FileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The board parser refused the text made: a fault of this tool, not of its inputs.
class ProfileRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Throws ProfileRefused, or for inputs that make no profile SaveFileError,
// ScreenError, PartError, BoardError or FileError, each one line.
WrittenProfile write_profile(const ProfileRequest& request);

}  // namespace kovprofile
