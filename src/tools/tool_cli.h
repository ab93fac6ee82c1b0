// The command-line parse that kovimg and kovcut share: --help and --version
// end the run with status 0, and every refusal of the option library is one
// line on stderr and status 2.
#pragma once

#include <iostream>
#include <optional>
#include <string>

#include <CLI/CLI.hpp>

namespace kovtools {

inline constexpr int exit_refused = 2;

// The status to end with when the parse ends the run; nothing when the tool
// goes on.
inline std::optional<int> parse_command_line(CLI::App& app, int argc, char** argv,
                                             const std::string& tool) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);
    } catch (const CLI::CallForVersion& version) {
        return app.exit(version);
    } catch (const CLI::ParseError& error) {
        std::cerr << tool << ": " << error.what() << " (" << tool << " --help lists the options)\n";
        return exit_refused;
    }
    return std::nullopt;
}

}  // namespace kovtools
