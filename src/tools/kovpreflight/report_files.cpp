/*
 * Tests an output path before the run and writes the finished text to it afterwards.
 */
#include "report_files.h"

#include <fstream>
#include <stdexcept>

#include "kovsim/host_files.h"

namespace kovpreflight {

std::optional<std::string> report_path_refusal(const std::string& option, const std::string& path) {
    if (const auto why = kovsim::why_unwritable(path)) return option + " '" + path + "' " + *why;
    return std::nullopt;
}

void write_report_file(const std::string& option, const std::string& path,
                       const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so the test below also sees an error that shows up only then,
    // such as a full disk.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + option + " file '" + path + "'");
}

}  // namespace kovpreflight
