#include "shell_words.h"

namespace kovcut {

namespace {

bool plain(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
           std::string_view("_@%+=:,./-").find(c) != std::string_view::npos;
}

}  // namespace

std::string shell_quoted(const std::string& word) {
    bool as_is = !word.empty();
    for (char c : word) as_is = as_is && plain(c);
    if (as_is) return word;
    // Inside single quotes every character stands for itself but the quote,
    // which closes them: close, give it escaped, reopen.
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string shell_command(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) line += (line.empty() ? "" : " ") + shell_quoted(word);
    return line;
}

}  // namespace kovcut
