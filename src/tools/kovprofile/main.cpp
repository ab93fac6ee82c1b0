// kovprofile: a board profile for kovsim, kovcut and the preflight, made
// from what the utility shows on a real board: the save file of /S, the
// chipset line and ID trace of /I, and the first screen of an update on the
// service path. Exit status: 0 the profile is written, 2 a refused command
// line or input (one line on stderr), 1 a profile the board parser refuses.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "chipset_table.h"
#include "kovimg/rom_layout.h"
#include "profile_files.h"
#include "tool_cli.h"
#include "tool_version.h"

namespace {

namespace fs = std::filesystem;

// Screen text is a page or a console capture; a larger file is neither.
constexpr uintmax_t largest_screen_text = 1024 * 1024;

// Raised here for a bad command line or screen text. Being a std::runtime_error, it reaches the
// last handler in main, which prints its text as one line and returns the refused status.
class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Returns the whole text of one --screen argument. "-" reads the standard input up to its end, so
// it is meant to be given once; the checks on file type and size apply to named files.
std::string read_text(const std::string& name) {
    if (name == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>());
    std::error_code error;
    // With an error code passed, a missing file gives false instead of an exception, so it is
    // refused with the same message as a folder or a device.
    if (!fs::is_regular_file(name, error))
        throw Refusal("the screen text " + name + " is not a readable file");
    // When the size cannot be found, file_size returns the largest uintmax_t, which is over the
    // limit too, so that case is refused here as well. A file of exactly 1048576 bytes passes.
    if (fs::file_size(name, error) > largest_screen_text)
        throw Refusal("the screen text " + name + " is larger than 1 MiB: no screen's text");
    std::ifstream in(name, std::ios::binary);
    if (!in) throw Refusal("cannot read the screen text " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void list_chipsets() {
    // The table ends with a row whose key is null; a new row must go before it.
    for (const kovprofile::ChipsetRow* row = kovprofile::chipset_rows; row->key; ++row) {
        // A row without a printed name gets an empty column, since building a string from a null
        // pointer is undefined.
        std::string key = row->key,
                    printed = row->printed ? std::string("\"") + row->printed + "\"" : "";
        // resize pads with spaces but also cuts: a key over 12 characters, or a printed name over
        // 25 (27 less its two quotes), would lose its end here.
        key.resize(12, ' ');
        printed.resize(27, ' ');
        std::cout << key << "  " << printed << row->bridge << "\n";
    }
}

void print_list(const char* title, const std::vector<std::string>& items) {
    if (items.empty()) return;
    std::cout << title << "\n";
    for (const std::string& item : items) std::cout << "  - " << item << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kovprofile: a board profile from a save file and the utility's screen"};
    app.set_version_flag("--version", kovtools::version_text("kovprofile"),
                         "show the versions of kovprofile and of the utility and exit");
    std::string save_name, out_name, name;
    std::vector<std::string> screens, lines;
    // Kept as optional text so that an option left out differs from one given as 0, and so that
    // the number parsing happens inside the try block below, where a bad number becomes a one-line
    // message.
    std::optional<std::string> size_code, firmware_class, port, boot_block, nvram;
    kovprofile::BoardOptions options;
    bool chipsets = false;
    // Not marked as required, because --list-chipsets works without a save file; main checks for
    // an empty name itself once that flag is dealt with.
    app.add_option("save", save_name, "the file KOVROM SAVED.ROM /S wrote on the board")
        ->option_text("SAVED.ROM");
    app.add_option("--screen", screens,
                   "a file holding the screen's text or the console's (/I, the update's first "
                   "screen); - reads the standard input")
        ->option_text("FILE");
    app.add_option("--line", lines, "one line copied from the screen")->option_text("TEXT");
    app.add_option("-o,--out", out_name,
                   "the profile to write (default: the save file's name "
                   "with .toml)")
        ->option_text("FILE");
    app.add_option("--name", name, "the board's name (default: the profile file's name)");
    // These three options are bound straight to the request's options, while the numeric ones
    // below pass through text first.
    app.add_option("--part", options.part,
                   "the flash part: a model of kovsim --list-parts or its printed name");
    app.add_option("--chipset", options.chipset,
                   "the chipset: the name of its line or a key of --list-chipsets");
    app.add_option("--service", options.service,
                   "the firmware's flash service: none, register "
                   "or area");
    app.add_option("--port", port, "the service's port (hexadecimal)");
    app.add_option("--size-code", size_code, "the size code F000:F479 shows ('2', 0x32)")
        ->option_text("BYTE");
    app.add_option("--class", firmware_class, "the class F000:F409 shows ('8', 0x38, A)")
        ->option_text("BYTE");
    app.add_option("--boot-block", boot_block, "the boot block size the service reports (hex or K)")
        ->option_text("SIZE");
    app.add_option("--nvram", nvram, "the NVRAM size the service reports (hex or K)")
        ->option_text("SIZE");
    app.add_flag("--list-chipsets", chipsets, "list the chipsets a profile can have and exit");
    app.allow_extras(false);
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovprofile"))
        return *status;
    // Must come before the test for a save file, or listing the chipsets would demand one.
    if (chipsets) {
        list_chipsets();
        return 0;
    }

    try {
        if (save_name.empty()) throw Refusal("give the save file (kovprofile --help)");
        if (size_code) options.size_code = kovimg::parse_byte(*size_code);
        if (firmware_class) options.firmware_class = kovimg::parse_byte(*firmware_class);
        if (port) {
            // The value stays 32 bits wide until the range check; narrowed first, 0x10000 would
            // turn into port 0 and pass.
            const uint32_t value = kovimg::parse_number(*port);
            if (value > 0xFFFF) throw Refusal("--port " + *port + " is no 16-bit port");
            options.port = static_cast<uint16_t>(value);
        }
        if (boot_block) options.boot_block = kovimg::parse_number(*boot_block);
        if (nvram) options.nvram = kovimg::parse_number(*nvram);

        kovprofile::ProfileRequest request;
        request.save = save_name;
        // The text is read here and handed over together with its name, so write_profile does not
        // open the screen files and still can name them in the profile's header.
        for (const std::string& file : screens) request.screens.push_back({file, read_text(file)});
        request.lines = lines;
        request.options = options;
        request.out = out_name;
        request.name = name;
        kovprofile::WrittenProfile written;
        // This inner handler is needed because ProfileRefused is a std::exception as well: without
        // it the outer handler would return the status for refused input instead of 1.
        try {
            written = kovprofile::write_profile(request);
        } catch (const kovprofile::ProfileRefused& e) {
            std::cerr << "kovprofile: " << e.what() << "\n";
            return 1;
        }
        const kovprofile::LearntBoard& board = written.board;
        // Used for the messages only; the file is already written. "board" is shown as "./board",
        // while "board.toml" and "dir/board" stay as they are, so the command printed at the end
        // can be run as it stands.
        std::string out = written.profile.string();
        // kovsim takes a word with neither a slash nor .toml for a board's name.
        if (out.find('/') == std::string::npos && !out.ends_with(".toml")) out = "./" + out;
        if (written.copy)
            std::cout << "kovprofile: copied the save file to " << written.copy->string()
                      << ", beside the profile, which names it\n";
        std::cout << "kovprofile: wrote " << out << " (" << board.part.value->name << " on "
                  << board.chipset.value->bridge
                  << (board.service ? ", with the firmware's flash service" : "") << ")\n";
        // The profile's header carries the same two lists, so they are not lost with the console
        // output.
        print_list("not learnt (defaults stand in):", board.not_learnt);
        print_list("unsure:", board.doubts);
        std::cout << "run it: kovsim --board " << out << " -- BIOS.ROM\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kovprofile: " << e.what() << "\n";
        return kovtools::exit_refused;
    }
}
