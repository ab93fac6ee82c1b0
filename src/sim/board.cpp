#include "sim/board.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

#include "sim/board_parse.h"

namespace sim {

// The default board's profile text, compiled in from boards/default.toml.
extern const char* const default_board_profile;

namespace {

// The allowed characters leave out both slashes and ".." is refused, so the name plus ".toml"
// stays directly inside the boards folder: "v1.2" passes, "a..b" does not.
bool is_board_name(std::string_view name) {
    if (name.empty()) return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) {
                           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                  (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
                       }) &&
           name.find("..") == std::string_view::npos;
}

// A profile is a page of text; anything larger is not one.
constexpr size_t largest_profile = 64 * 1024;

std::string read_profile_file(const std::filesystem::path& path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status))
        throw BoardError("board profile " + path.string() + " does not exist");
    if (!std::filesystem::is_regular_file(status))
        throw BoardError("board profile " + path.string() + " is not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw BoardError("cannot read board profile " + path.string());
    // Read one byte past the limit: the size may change after the look.
    std::string text(largest_profile + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (in.bad()) throw BoardError("cannot read board profile " + path.string());
    text.resize(static_cast<size_t>(in.gcount()));
    if (text.size() > largest_profile)
        throw BoardError("board profile " + path.string() + " is larger than " +
                         std::to_string(largest_profile / 1024) + " KiB");
    return text;
}

LoadedBoard load_board_file(const std::filesystem::path& path) {
    std::string text = read_profile_file(path);
    Board board = parse_board(text, path.parent_path(), path.string());
    return {std::move(board), std::move(text)};
}

}  // namespace

std::filesystem::path boards_dir() {
    // An empty variable counts as unset.
    if (const char* chosen = std::getenv("KOVROM_BOARDS"); chosen != nullptr && *chosen != '\0')
        return chosen;
    // An installed tool finds the profiles beside its own executable, wherever the
    // prefix was put; one in the build tree has none there and uses the source tree's.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        const std::filesystem::path installed = exe.parent_path() / KOVROM_BOARDS_FROM_BIN;
        if (std::filesystem::is_directory(installed, ec)) return installed.lexically_normal();
    }
    return KOVROM_BOARDS_DIR;
}

std::optional<std::string> unusable_boards_dir() {
    const char* chosen = std::getenv("KOVROM_BOARDS");
    if (chosen == nullptr || *chosen == '\0') return std::nullopt;
    std::error_code ec;
    if (std::filesystem::is_directory(chosen, ec)) return std::nullopt;
    return std::string("KOVROM_BOARDS names '") + chosen +
           (std::filesystem::exists(chosen, ec) ? "', which is not a folder"
                                                : "', which does not exist") +
           " (it must name a folder of board profiles)";
}

Board default_board() {
    return parse_board(default_board_profile, boards_dir(), "default");
}

Board load_board(std::string_view name_or_path) {
    return load_board_and_profile(name_or_path).board;
}

LoadedBoard load_board_and_profile(std::string_view name_or_path) {
    const std::string text(name_or_path);
    const bool is_path =
        text.find('/') != std::string::npos || (text.size() > 5 && text.ends_with(".toml"));
    if (is_path) return load_board_file(text);
    if (!is_board_name(text)) throw BoardError("'" + text + "' is not a board name");
    const std::filesystem::path file = boards_dir() / (text + ".toml");
    std::error_code ec;
    if (std::filesystem::is_regular_file(file, ec)) return load_board_file(file);
    if (text == "default") return {default_board(), default_board_profile};
    throw BoardError("unknown board '" + text + "' (the boards are listed by --list-boards)");
}

std::vector<BoardSummary> list_boards() {
    std::vector<BoardSummary> boards;
    bool have_default = false;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(boards_dir(), ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".toml") continue;
        const std::string name = entry.path().stem().string();
        try {
            const Board board = load_board_file(entry.path()).board;
            boards.push_back({name, board.description});
        } catch (const BoardError& e) {
            boards.push_back({name, std::string("(unusable: ") + e.what() + ")"});
        }
        have_default = have_default || name == "default";
    }
    if (!have_default) boards.push_back({"default", default_board().description});
    std::sort(boards.begin(), boards.end(),
              [](const BoardSummary& a, const BoardSummary& b) { return a.name < b.name; });
    return boards;
}

std::string board_list_text() {
    const std::vector<BoardSummary> boards = list_boards();
    size_t width = 0;
    for (const BoardSummary& board : boards) width = std::max(width, board.name.size());
    std::string text;
    for (const BoardSummary& board : boards) {
        text += board.name;
        // With a longest name of 7, "abc" gets 7 - 3 + 2 = 6 blanks.
        text.append(width - board.name.size() + 2, ' ');
        text += board.description;
        text += '\n';
    }
    return text;
}

}  // namespace sim
