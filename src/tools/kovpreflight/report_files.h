// The files --html and --junit name: each checked before anything runs, as
// kovsim checks its outputs, so that a preflight is not run for nothing,
// and written once the preflight is done.
#pragma once

#include <optional>
#include <string>

namespace kovpreflight {

// The refusal for an output path that cannot be written ("--html 'x/y.html'
// is in a folder that does not exist"), or nothing.
std::optional<std::string> report_path_refusal(const std::string& option, const std::string& path);

// Throws std::runtime_error naming the option and the path when the file
// cannot be written whole.
void write_report_file(const std::string& option, const std::string& path, const std::string& text);

}  // namespace kovpreflight
