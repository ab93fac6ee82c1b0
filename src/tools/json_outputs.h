// The tools' machine-readable outputs: each names its schema (a file in
// schemas/ of the repository, installed under share/kovrom/schemas) and the
// tool that wrote it. Keys are added to an output, never renamed or dropped;
// the number after the last slash goes up only when a key's meaning changes.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "tool_version.h"

namespace kovtools {

inline constexpr char kovsim_report_schema[] = "kovrom/kovsim-report/1";
inline constexpr char kovimg_inspect_schema[] = "kovrom/kovimg-image/1";
inline constexpr char kovimg_diff_schema[] = "kovrom/kovimg-diff/1";
inline constexpr char kovcut_results_schema[] = "kovrom/kovcut-results/1";

// Which tool wrote an output: its name, the project's version and the
// utility's version line, as --version shows them.
inline nlohmann::json tool_json(const std::string& name) {
    return {{"name", name}, {"version", KOVROM_PROJECT_VERSION}, {"utility", utility_version_line}};
}

}  // namespace kovtools
