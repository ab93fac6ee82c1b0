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
#include "learnt_board.h"
#include "part_choice.h"
#include "profile_text.h"
#include "save_file.h"
#include "screen_facts.h"
#include "sim/board.h"
#include "sim/board_parse.h"
#include "tool_cli.h"
#include "tool_version.h"

namespace {

namespace fs = std::filesystem;

// Screen text is a page or a console capture; a larger file is neither.
constexpr uintmax_t largest_screen_text = 1024 * 1024;

class Refusal : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string read_text(const std::string& name) {
    if (name == "-")
        return std::string(std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>());
    std::error_code error;
    if (!fs::is_regular_file(name, error))
        throw Refusal("the screen text " + name + " is not a readable file");
    if (fs::file_size(name, error) > largest_screen_text)
        throw Refusal("the screen text " + name + " is larger than 1 MiB: no screen's text");
    std::ifstream in(name, std::ios::binary);
    if (!in) throw Refusal("cannot read the screen text " + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void list_chipsets() {
    for (const kovprofile::ChipsetRow* row = kovprofile::chipset_rows; row->key; ++row) {
        std::string key = row->key;
        key.resize(12, ' ');
        std::cout << key << "  " << (row->printed ? std::string("\"") + row->printed + "\"  " : "")
                  << row->bridge << "\n";
    }
}

bool same_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> there{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    return in.good() || in.eof() ? there == bytes : false;
}

// The profile names its flash contents by a name in its own folder: the
// save file's, when it lies there, else a copy beside the profile.
std::string contents_beside(const kovprofile::SaveFile& save, const fs::path& out) {
    std::error_code error;
    const fs::path folder = fs::weakly_canonical(fs::absolute(out).parent_path(), error);
    const fs::path saved = fs::weakly_canonical(fs::absolute(save.path), error);
    const std::string name = saved.filename().string();
    if (saved.parent_path() == folder && name.find("..") == std::string::npos) return name;
    const fs::path copy = folder / (out.stem().string() + ".rom");
    if (fs::exists(copy, error) && !same_bytes(copy, save.bytes))
        throw Refusal(copy.string() +
                      " exists and holds other bytes than the save file: the "
                      "profile's copy of the flash would replace it");
    std::ofstream file(copy, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(save.bytes.data()),
               static_cast<std::streamsize>(save.bytes.size()));
    if (!file.flush())
        throw Refusal("cannot write the profile's copy of the flash " + copy.string());
    std::cout << "kovprofile: copied the save file to " << copy.string()
              << ", beside the profile, which names it\n";
    return copy.filename().string();
}

std::string inputs_text(const std::string& save, const std::vector<std::string>& screens,
                        size_t lines) {
    std::string text = "the save file " + fs::path(save).filename().string();
    for (const std::string& s : screens)
        text += ", the screen text " +
                (s == "-" ? std::string("of the standard input") : fs::path(s).filename().string());
    if (lines) text += ", " + std::to_string(lines) + " line" + (lines > 1 ? "s" : "") + " given";
    return text;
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
    std::optional<std::string> size_code, firmware_class, port, boot_block, nvram;
    kovprofile::BoardOptions options;
    bool chipsets = false;
    app.add_option("save", save_name, "the file KOVROM SAVED.ROM /S wrote on the board");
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
    if (chipsets) {
        list_chipsets();
        return 0;
    }

    try {
        if (save_name.empty()) throw Refusal("give the save file (kovprofile --help)");
        if (size_code) options.size_code = kovimg::parse_byte(*size_code);
        if (firmware_class) options.firmware_class = kovimg::parse_byte(*firmware_class);
        if (port) {
            const uint32_t value = kovimg::parse_number(*port);
            if (value > 0xFFFF) throw Refusal("--port " + *port + " is no 16-bit port");
            options.port = static_cast<uint16_t>(value);
        }
        if (boot_block) options.boot_block = kovimg::parse_number(*boot_block);
        if (nvram) options.nvram = kovimg::parse_number(*nvram);

        const kovprofile::SaveFile save = kovprofile::read_save_file(save_name);
        kovprofile::ScreenFacts screen;
        for (const std::string& file : screens)
            kovprofile::read_screen_text(read_text(file), screen);
        for (const std::string& line : lines) kovprofile::read_screen_text(line, screen);
        const kovprofile::LearntBoard board = kovprofile::learn_board(save, screen, options);

        const fs::path out =
            out_name.empty() ? fs::path(save_name).replace_extension(".toml") : fs::path(out_name);
        kovprofile::ProfileNames names;
        names.name = name.empty() ? out.stem().string() : name;
        names.inputs = inputs_text(save_name, screens, lines.size());
        names.contents = contents_beside(save, out);
        const std::string text = kovprofile::profile_text(board, save, names);
        try {
            sim::parse_board(text, fs::absolute(out).parent_path(), out.string());
        } catch (const sim::BoardError& e) {
            std::cerr << "kovprofile: the board parser refuses the profile made: " << e.what()
                      << "\n";
            return 1;
        }
        std::ofstream file(out, std::ios::binary | std::ios::trunc);
        file << text;
        if (!file.flush()) throw Refusal("cannot write the profile " + out.string());

        std::cout << "kovprofile: wrote " << out.string() << " (" << board.part.value->name
                  << " on " << board.chipset.value->bridge
                  << (board.service ? ", with the firmware's flash service" : "") << ")\n";
        print_list("not learnt (defaults stand in):", board.not_learnt);
        print_list("unsure:", board.doubts);
        std::cout << "run it: kovsim --board " << out.string() << " -- BIOS.ROM\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kovprofile: " << e.what() << "\n";
        return kovtools::exit_refused;
    }
}
