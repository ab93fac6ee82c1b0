// kovsim's own checks of its command line, made before the option library
// parses it, so that the usual mistakes get one precise line in kovsim's
// words: the utility's words given without "--", an option that does not
// exist, an option without its value or given twice.
#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

namespace kovsim {

// The complaint about argv[1..argc-1], or nothing when it looks right.
std::optional<std::string> check_arguments(const CLI::App& app, int argc, const char* const* argv);

// An error of the option library in kovsim's one-line form.
std::string reworded_parse_error(const CLI::ParseError& error);

}  // namespace kovsim
