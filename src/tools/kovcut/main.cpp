// kovcut: the power-loss campaign. Runs one update (or the MAC code update)
// on a simulated board many times, cutting the power at bus cycles drawn
// from a seeded spread over the whole run and at every phase boundary, and
// checks after each cut that the kept areas are as they were, the
// firmware's start bytes are readable and a second run completes.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "campaign.h"
#include "kovimg/rom_layout.h"
#include "sim/board.h"
#include "sim/session.h"
#include "tool_cli.h"
#include "tool_version.h"
#include "verdict/board_verdict.h"

namespace {

constexpr int exit_violations = 1;
constexpr int exit_refused = kovtools::exit_refused;
constexpr int exit_kept_destroyed = 3;

const char* const exit_statuses =
    "Exit status: 0 no violation; 1 violations (a firmware unable to start, a unit changed that "
    "the run leaves alone, a second run that does not complete); 2 a refused command line or "
    "set-up, or an uninterrupted run that does not complete (the program refused it); 3 a kept "
    "area or the image file rewritten or changed, by the uninterrupted run or by a cut (before "
    "1).";

// The command tail the campaign runs with: the file, then the options ("/M"
// runs without a file).
std::string tail_characters(const std::vector<std::string>& options) {
    std::vector<std::string> words;
    if (!kovcut::mac_option_digits(options)) words.push_back("BIOS.ROM");
    words.insert(words.end(), options.begin(), options.end());
    return sim::CommandTail::from_words(words).characters();
}

// The program reads only options that start with a slash; a word written
// the host's way gets the program's form as a hint.
std::optional<std::string> slashless_option(const std::vector<std::string>& options) {
    for (const std::string& o : options)
        if (o.size() > 1 && o[0] == '-')
            return "'" + o + "' is not an option of the program, whose options start with a " +
                   "slash: write /" + o;
    return std::nullopt;
}

// The program keeps whole 4 KiB units: a size that is not one cannot be
// what it keeps.
std::optional<std::string> not_whole_units(const char* option, const std::string& text,
                                           std::optional<uint32_t> size) {
    if (!size || *size % kovimg::unit_size == 0) return std::nullopt;
    return std::string(option) + " " + text +
           " is not what the program keeps: it keeps whole 4 KiB units";
}

// A regular file that fits the part: a folder, a device or a file of
// another size cannot be the flash or the image.
std::vector<uint8_t> read_part_file(const char* option, const std::string& path,
                                    uint32_t part_size) {
    const std::string named = std::string(option) + " file '" + path + "'";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw std::runtime_error("cannot read " + named);
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error(named + " is not a regular file");
    if (std::filesystem::file_size(path, error) != part_size)
        throw std::runtime_error(named + " holds " +
                                 std::to_string(std::filesystem::file_size(path, error)) +
                                 " bytes, the part " + std::to_string(part_size));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + named);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kovcut: power-loss campaign of one update on a simulated board"};
    app.set_version_flag("--version", kovtools::version_text("kovcut"),
                         "show the versions of kovcut and of the utility and exit");
    app.footer(exit_statuses);
    std::string board = "default", part, flash_file, image_file;
    kovcut::CampaignSetup setup;
    std::optional<std::string> boot_block_text, nvram_text;
    app.add_option("--board", board, "board name or profile file")->capture_default_str();
    app.add_option("--part", part, "flash part model in place of the board's");
    app.add_option("--flash", flash_file,
                   "the flash contents at power-on in place of the board's own (for /M: an "
                   "image with a MAC record, as kovimg make --mac makes one)")
        ->option_text("FILE");
    app.add_option("--image", image_file,
                   "the file the update writes, in place of one drawn from the seed and the "
                   "board's flash")
        ->option_text("FILE");
    app.add_option("--cuts", setup.random_cuts, "cut points drawn over the run")
        ->capture_default_str();
    app.add_option("--seed", setup.seed, "seed of the drawn cuts and of the image")
        ->capture_default_str();
    app.add_option("--jobs", setup.jobs, "worker processes")->capture_default_str();
    app.add_option("--boot-block", boot_block_text,
                   "size at the top that /-B keeps, in whole 4 KiB units: hex (0x optional) "
                   "or K/M (default: the service's; without the service the part's layout, "
                   "16K on a 256 KiB part)")
        ->option_text("SIZE");
    app.add_option("--nvram", nvram_text,
                   "size below the boot block that /-N keeps, in whole 4 KiB units: hex (0x "
                   "optional) or K/M (default: the service's, or the part's layout)")
        ->option_text("SIZE");
    app.add_option("options", setup.options,
                   "the program's options after the file name (/-B /-N), or /Mxxxxxxxxxxxx "
                   "for the MAC code update");
    app.add_option("--com", setup.com_file,
                   "run the campaign on this DOS .COM program (a built KOVROM.COM) on the "
                   "emulated 386, in place of the host build")
        ->option_text("FILE");
    std::string at;
    app.add_option("--at", at,
                   "more cut points: 'units' cuts at every 4 KiB unit's erase start and end and "
                   "at its first and last program cycle")
        ->check(CLI::IsMember({"units"}))
        ->option_text("units");
    bool list_boards = false;
    app.add_flag("--list-boards", list_boards, "list the boards and exit");
    app.allow_extras(false);
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovcut")) return *status;
    if (list_boards) {
        std::cout << sim::board_list_text();
        return 0;
    }

    setup.at_units = at == "units";
    std::optional<uint32_t> boot_block, nvram;
    try {
        // Sizes are written as kovimg takes them.
        if (boot_block_text) boot_block = kovimg::parse_number(*boot_block_text);
        if (nvram_text) nvram = kovimg::parse_number(*nvram_text);
        setup.board = sim::load_board(board);
        if (!part.empty()) sim::set_board_part(setup.board, part);
        if (!flash_file.empty()) {
            setup.board.flash_image = read_part_file("--flash", flash_file, setup.board.flash_size);
            setup.board.flash_source = "given";
        }
        if (!image_file.empty())
            setup.image = read_part_file("--image", image_file, setup.board.flash_size);
    } catch (const std::exception& e) {
        std::cerr << "kovcut: " << e.what() << "\n";
        return exit_refused;
    }
    if (uint64_t{boot_block.value_or(0)} + nvram.value_or(0) > setup.board.flash_size) {
        std::cerr << "kovcut: --boot-block and --nvram together are larger than the flash ("
                  << setup.board.flash_size / 1024 << "K)\n";
        return exit_refused;
    }
    if (setup.image && kovcut::mac_option_digits(setup.options)) {
        std::cerr << "kovcut: --image names the file of an update; /M writes none\n";
        return exit_refused;
    }
    for (const std::optional<std::string>& refusal :
         {slashless_option(setup.options),
          not_whole_units("--boot-block", boot_block_text.value_or(""), boot_block),
          not_whole_units("--nvram", nvram_text.value_or(""), nvram)})
        if (refusal) {
            std::cerr << "kovcut: " << *refusal << "\n";
            return exit_refused;
        }
    // The sizes the options use, from the command line or the board as the
    // judgement of each cut takes them; the NVRAM lies below the boot block,
    // so /-N needs both.
    const verdict::TailRequest request =
        verdict::read_tail_request(tail_characters(setup.options), setup.board.dos_oem_number);
    const std::optional<verdict::AreaSizes> known = verdict::area_sizes(setup.board, request);
    const std::string part_name =
        setup.board.flash.part.empty() ? "a plain ROM" : setup.board.flash.part;
    const std::string unknown =
        "the areas to keep on " + part_name + " without the firmware's service are not known";
    setup.sizes_given = boot_block || nvram;
    if (!boot_block && known) boot_block = known->boot_block;
    if (!nvram && known) nvram = known->nvram;
    if ((request.keep_boot_block || request.keep_nvram) && !boot_block) {
        std::cerr << "kovcut: " << unknown << ": give --boot-block\n";
        return exit_refused;
    }
    if (request.keep_nvram && !nvram) {
        std::cerr << "kovcut: " << unknown << ": give --nvram\n";
        return exit_refused;
    }
    setup.boot_block = boot_block.value_or(0);
    setup.nvram = nvram.value_or(0);
    try {
        const kovcut::Campaign campaign = kovcut::run_campaign(setup);
        kovcut::print_campaign(campaign, setup, std::cout);
        if (campaign.kept_destroyed()) return exit_kept_destroyed;
        return campaign.violations() == 0 ? 0 : exit_violations;
    } catch (const kovcut::KeptAreaRewritten& e) {
        std::cerr << "kovcut: " << e.what() << "\n";
        return exit_kept_destroyed;
    } catch (const std::exception& e) {
        std::cerr << "kovcut: " << e.what() << "\n";
        return exit_refused;
    }
}
