// kovcut: the power-loss campaign. Runs one update on a simulated board many
// times, cutting the power at bus cycles drawn from a seeded spread over the
// whole run and at every phase boundary, and checks after each cut that the
// kept areas are as they were, the firmware's bytes are readable at the next
// power-on and a second run completes the update. Exit status: 0 no
// violation, 1 violations, 2 a refused command line or a campaign that
// cannot start.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "campaign.h"
#include "kovimg/rom_layout.h"
#include "sim/board.h"
#include "tool_cli.h"
#include "tool_version.h"

namespace {

void print_boards() {
    std::cout << sim::board_list_text();
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"kovcut: power-loss campaign of one update on a simulated board"};
    app.set_version_flag("--version", kovtools::version_text("kovcut"),
                         "show the versions of kovcut and of the utility and exit");
    std::string board = "default", part;
    kovcut::CampaignSetup setup;
    std::optional<std::string> boot_block_text, nvram_text;
    app.add_option("--board", board, "board name or profile file")->capture_default_str();
    app.add_option("--part", part, "flash part model in place of the board's");
    app.add_option("--cuts", setup.random_cuts, "cut points drawn over the run")
        ->capture_default_str();
    app.add_option("--seed", setup.seed, "seed of the drawn cuts and of the image")
        ->capture_default_str();
    app.add_option("--jobs", setup.jobs, "worker processes")->capture_default_str();
    app.add_option("--boot-block", boot_block_text,
                   "size at the top that -B keeps: hex (0x optional) or K/M (default: the "
                   "service's, or 16K on a 256 KiB part)")
        ->option_text("SIZE");
    app.add_option("--nvram", nvram_text,
                   "size below the boot block that -N keeps: hex (0x optional) or K/M (default: "
                   "the service's, or 16K on a 256 KiB part)")
        ->option_text("SIZE");
    app.add_option("options", setup.options, "the program's options after the file name (/-B /-N)");
    bool list_boards = false;
    app.add_flag("--list-boards", list_boards, "list the boards and exit");
    app.allow_extras(false);
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovcut")) return *status;
    if (list_boards) {
        print_boards();
        return 0;
    }

    std::optional<uint32_t> boot_block, nvram;
    try {
        // Sizes are written as kovimg takes them.
        if (boot_block_text) boot_block = kovimg::parse_number(*boot_block_text);
        if (nvram_text) nvram = kovimg::parse_number(*nvram_text);
        setup.board = sim::load_board(board);
        if (!part.empty()) sim::set_board_part(setup.board, part);
    } catch (const std::exception& e) {
        std::cerr << "kovcut: " << e.what() << "\n";
        return 2;
    }
    if (uint64_t{boot_block.value_or(0)} + nvram.value_or(0) > setup.board.flash_size) {
        std::cerr << "kovcut: --boot-block and --nvram together are larger than the flash ("
                  << setup.board.flash_size / 1024 << "K)\n";
        return 2;
    }
    const bool service = setup.board.service.mode != sim::ServiceMode::none;
    const bool small = setup.board.flash_size == 0x40000;
    setup.boot_block =
        boot_block.value_or(service ? setup.board.service.boot_block_size : (small ? 0x4000u : 0u));
    setup.nvram = nvram.value_or(service ? setup.board.service.nvram_size : (small ? 0x4000u : 0u));
    // Without the service's sizes only a 256 KiB part has one layout for all
    // its rows; a 512 KiB part's boot block depends on the part. Given no
    // sizes there, the campaign holds every cut to what the uninterrupted
    // run kept.
    setup.kept_from_first_run = setup.boot_block == 0 || setup.nvram == 0;
    try {
        const kovcut::Campaign campaign = kovcut::run_campaign(setup);
        kovcut::print_campaign(campaign, setup, std::cout);
        return campaign.violations() == 0 ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "kovcut: " << e.what() << "\n";
        return 2;
    }
}
