// Words written for a POSIX shell, so that a printed command line runs as
// it reads: a word with no character the shell treats specially stays as
// it is, any other goes in single quotes.
#pragma once

#include <string>
#include <vector>

namespace kovcut {

std::string shell_quoted(const std::string& word);
std::string shell_command(const std::vector<std::string>& words);

}  // namespace kovcut
