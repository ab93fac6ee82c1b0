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
#include "campaign_print.h"
#include "campaign_status.h"
#include "digest/sha256.h"
#include "junit.h"
#include "kovimg/rom_layout.h"
#include "manifest.h"
#include "replay.h"
#include "results_json.h"
#include "results_merge.h"
#include "shard_option.h"
#include "sim/board.h"
#include "sim/session.h"
#include "tool_cli.h"
#include "tool_version.h"
#include "verdict/board_verdict.h"

namespace {

using kovcut::exit_kept_destroyed;
// A local name for the shared status, returned by main and merge_main for whatever stops them
// before there is a campaign result to report.
constexpr int exit_refused = kovtools::exit_refused;

// Shown under --help. The text has to agree with what main returns: campaign_status for a finished
// campaign, exit_kept_destroyed for KeptAreaRewritten and exit_refused for the other failures.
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
    // Any "/M" option drops the file name, even one whose digits are no valid code, because
    // mac_option_digits does not check them. The options {"/-B"} give the words BIOS.ROM and /-B.
    // The replay words in main follow the same rule and have to stay in step with it.
    if (!kovcut::mac_option_digits(options)) words.push_back("BIOS.ROM");
    words.insert(words.end(), options.begin(), options.end());
    return sim::CommandTail::from_words(words).characters();
}

// The program reads only options that start with a slash; a word written
// the host's way gets the program's form as a hint.
std::optional<std::string> slashless_option(const std::vector<std::string>& options) {
    // Returns the first such word alone. The dash is kept in the hint, so "-B" is answered with
    // "write /-B"; a lone "-" passes.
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
    // A size that was not given passes, and so does 0. With units of 4096 bytes, 0x1800 (6144)
    // leaves a remainder of 2048 and is refused, while 0x4000 is four whole units.
    if (!size || *size % kovimg::unit_size == 0) return std::nullopt;
    return std::string(option) + " " + text +
           " is not what the program keeps: it keeps whole 4 KiB units";
}

// A regular file that fits the part: a folder, a device or a file of
// another size cannot be the flash or the image.
std::vector<uint8_t> read_part_file(const char* option, const std::string& path,
                                    uint32_t part_size) {
    // Throws std::runtime_error with the option and the path in the message, which main prints
    // before it returns exit_refused. The checks run from the most general to the most particular,
    // so that the message names the first thing that is wrong.
    const std::string named = std::string(option) + " file '" + path + "'";
    std::error_code error;
    if (!std::filesystem::exists(path, error)) throw std::runtime_error("cannot read " + named);
    if (!std::filesystem::is_regular_file(path, error))
        throw std::runtime_error(named + " is not a regular file");
    // The size is compared before anything is read, so a huge file is refused without being
    // loaded. When file_size itself fails it returns the largest uintmax_t, which cannot equal a
    // 32-bit part size and so ends here too.
    if (std::filesystem::file_size(path, error) != part_size)
        throw std::runtime_error(named + " holds " +
                                 std::to_string(std::filesystem::file_size(path, error)) +
                                 " bytes, the part " + std::to_string(part_size));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + named);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// An output file that the run can write: checked before the campaign, so
// that a mistyped path costs nothing.
std::optional<std::string> unwritable(const char* option, const std::string& path) {
    // An empty path means that the option was not given. Nothing is opened or created here: the
    // check covers the folder and the kind of the target, and other failures surface later from
    // write_text. A bare name such as "out.json" has no parent path, so the current folder stands
    // in for it.
    if (path.empty()) return std::nullopt;
    std::error_code error;
    const std::filesystem::path file(path);
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    if (std::filesystem::is_directory(file, error))
        return std::string(option) + " '" + path + "' is a folder";
    if (!std::filesystem::is_directory(folder, error))
        return std::string(option) + " '" + path + "': its folder does not exist";
    return std::nullopt;
}

// Replaces what the file held. The stream is closed before its state is tested, because buffered
// text may reach the disk only at the close and a full disk would otherwise go unnoticed.
void write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
    out.close();
    if (!out) throw std::runtime_error("cannot write '" + path + "'");
}

// The results as the command line asked for them: the table, --json and
// --junit.
void write_outputs(const nlohmann::json& results, const std::string& json_file,
                   const std::string& junit_file) {
    // An empty name means that the output was not asked for. Both callers print the table before
    // they come here, so a write that throws still leaves the table on the screen. A failure of
    // the JSON file also keeps the JUnit file from being written.
    if (!json_file.empty()) write_text(json_file, kovcut::json_text(results));
    if (!junit_file.empty()) write_text(junit_file, kovcut::junit_xml(results));
}

// The merge passes on the exit status stored in the merged document, so the text refers to the
// campaign's own statuses and adds just its meaning of 2.
const char* const merge_statuses =
    "Exit status: that of the campaign run whole (0, 1 or 3, as kovcut --help tells them); 2 "
    "results that are not all the shards of one campaign, or a refused command line.";

// kovcut merge: the shards' results as those of the whole campaign.
int merge_main(int argc, char** argv) {
    // main hands over argv moved on by one, so argv[0] is the word "merge" and the parser sees
    // what follows it. The shard files are read, merged into one results document, and that
    // document feeds the table, the output files and the exit status. No simulation runs here.
    CLI::App app{"kovcut merge: the results of every shard of one campaign as one", "kovcut merge"};
    app.footer(merge_statuses);
    std::vector<std::string> files;
    std::string json_file, junit_file;
    app.add_option("files", files, "the shards' --json files, in any order")
        ->required()
        ->option_text("FILE...");
    app.add_option("--json", json_file, "write the merged results as JSON to FILE")
        ->option_text("FILE");
    app.add_option("--junit", junit_file, "write the merged results as JUnit XML to FILE")
        ->option_text("FILE");
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovcut merge"))
        return *status;
    // Both paths are checked before any shard is read. The pairs hold pointers, so the strings are
    // not copied, and the explicit std::pair gives the braced second element its type.
    for (const auto& [option, path] : {std::pair{"--json", &json_file}, {"--junit", &junit_file}})
        if (const auto problem = unwritable(option, *path)) {
            std::cerr << "kovcut merge: " << *problem << "\n";
            return exit_refused;
        }
    try {
        std::vector<kovcut::ShardFile> shards;
        for (const std::string& file : files) shards.push_back(kovcut::read_shard_file(file));
        const nlohmann::json merged = kovcut::merge_results(shards);
        // Turns the merged document back into a campaign and its replay lines, so that
        // print_campaign can show it as it shows a campaign that was just run.
        const kovcut::ReadResults read = kovcut::read_results(merged);
        const nlohmann::json& manifest = merged.at("manifest");
        // Only the board's name, the options and the seed are filled in from the manifest; the
        // other fields keep their defaults. If print_campaign comes to need another field of the
        // set-up, it must be filled in here as well.
        kovcut::CampaignSetup shown;
        shown.board.name = manifest.at("board").at("name");
        shown.options = manifest.at("options").get<std::vector<std::string>>();
        shown.seed = manifest.at("seed");
        kovcut::print_campaign(read.campaign, shown, read.replays, std::cout);
        write_outputs(merged, json_file, junit_file);
        // Taken from the document rather than worked out again, so the process status and the one
        // in the --json file agree.
        return merged.at("exit_status").get<int>();
    } catch (const std::exception& e) {  // MergeRefused, or a file that cannot be written
        std::cerr << "kovcut merge: " << e.what() << "\n";
        return exit_refused;
    }
}

}  // namespace

// Goes from cheap to costly: parse the command line, refuse what can be refused without
// simulating, complete the area sizes, fill the manifest, then plan or run the campaign and write
// its results. "merge" is recognised only as the first argument, before the campaign's own options
// are declared.
int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "merge") return merge_main(argc - 1, argv + 1);
    CLI::App app{"kovcut: power-loss campaign of one update on a simulated board"};
    app.set_version_flag("--version", kovtools::version_text("kovcut"),
                         "show the versions of kovcut and of the utility and exit");
    app.footer(std::string("kovcut merge FILE... [--json FILE] [--junit FILE] makes the shards' "
                           "--json results the whole campaign's (kovcut merge --help).\n\n") +
               exit_statuses);
    std::string board = "default", part, flash_file, image_file;
    kovcut::CampaignSetup setup;
    // Kept as text until the board is loaded, and optional so that a size left out differs from a
    // size of 0: the first is filled in from the board later, the second is taken as given.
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
    // Without --shard, setup.shard keeps its default. The flags and paths here steer main alone
    // and do not go into the set-up; the manifest receives replay_dir separately.
    bool list_boards = false, list_cuts = false;
    std::optional<std::string> shard_text;
    std::string json_file, junit_file, replay_dir = "kovcut-replay";
    app.add_option("--shard", shard_text,
                   "run only shard I of N: the plan's cuts whose index modulo N is I-1 (I from "
                   "1, as CI engines number their jobs; a 0-based job index needs its +1)")
        ->option_text("I/N");
    app.add_flag("--list-cuts", list_cuts,
                 "print the plan (what it depends on, then each cut of the shard: index, bus "
                 "cycle, kind, phase) and exit without cutting");
    app.add_option("--json", json_file,
                   "write the results as JSON to FILE (kovrom/kovcut-results/1): the manifest "
                   "that kovcut merge checks, every cut, the totals and the exit status")
        ->option_text("FILE");
    app.add_option("--junit", junit_file,
                   "write the results as JUnit XML to FILE: one test case per cut, a failure "
                   "per violation with its replay line")
        ->option_text("FILE");
    app.add_option("--replay-dir", replay_dir,
                   "when a cut violates, write the image the update wrote (DIR/drive/BIOS.ROM) "
                   "and the flash at power-on (DIR/FLASH.ROM) here, for the kovsim line listed "
                   "under each violation that replays it (kovsim on the PATH; run it where "
                   "kovcut ran; default: kovcut-replay)")
        ->option_text("DIR");
    app.add_flag("--list-boards", list_boards, "list the boards and exit");
    app.allow_extras(false);
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovcut")) return *status;
    // Answered before the other values are looked at, so the list appears even when, say, the
    // --shard text is malformed.
    if (list_boards) {
        std::cout << sim::board_list_text();
        return 0;
    }

    if (shard_text) {
        const auto parsed = kovcut::parse_shard(*shard_text);
        if (const std::string* why = std::get_if<std::string>(&parsed)) {
            std::cerr << "kovcut: " << *why << "\n";
            return exit_refused;
        }
        setup.shard = std::get<kovcut::CampaignSetup::Shard>(parsed);
    }
    for (const auto& [option, path] : {std::pair{"--json", &json_file}, {"--junit", &junit_file}})
        if (const auto problem = unwritable(option, *path)) {
            std::cerr << "kovcut: " << *problem << "\n";
            return exit_refused;
        }

    // The IsMember check lets no other word through, so an empty string here means that --at was
    // not given.
    setup.at_units = at == "units";
    std::optional<uint32_t> boot_block, nvram;
    std::string profile;  // the bytes the board was made from
    try {
        // Sizes are written as kovimg takes them.
        if (boot_block_text) boot_block = kovimg::parse_number(*boot_block_text);
        if (nvram_text) nvram = kovimg::parse_number(*nvram_text);
        // The order matters: the board comes first, then the part that replaces its own, and only
        // then the files, because read_part_file measures them against setup.board.flash_size.
        sim::LoadedBoard loaded = sim::load_board_and_profile(board);
        setup.board = std::move(loaded.board);
        profile = std::move(loaded.profile);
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
    // Added in 64 bits, since a 32-bit sum could wrap: 0xFFFFF000 and 0x1000 would give 0 and
    // pass. A sum equal to the flash size is allowed. Sizes not given count as 0, as those from
    // the board are filled in further down.
    if (uint64_t{boot_block.value_or(0)} + nvram.value_or(0) > setup.board.flash_size) {
        std::cerr << "kovcut: --boot-block and --nvram together are larger than the flash ("
                  << setup.board.flash_size / 1024 << "K)\n";
        return exit_refused;
    }
    if (setup.image && kovcut::mac_option_digits(setup.options)) {
        std::cerr << "kovcut: --image names the file of an update; /M writes none\n";
        return exit_refused;
    }
    // All three checks are evaluated when the list is built, and the first refusal in this order
    // is the one reported. The empty text for a missing size never shows, because not_whole_units
    // returns early without a size.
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
    // Must be set before the lines below fill the gaps from the board; after them a size from the
    // command line could no longer be told from a known one.
    setup.sizes_given = boot_block || nvram;
    // Each size is completed on its own: with --boot-block alone, the NVRAM size still comes from
    // the board if it is known there.
    if (!boot_block && known) boot_block = known->boot_block;
    if (!nvram && known) nvram = known->nvram;
    // A missing size matters only if the options keep that area. /-B needs the boot block and /-N
    // needs both, so the boot block is tested for either option and the NVRAM for /-N alone.
    if ((request.keep_boot_block || request.keep_nvram) && !boot_block) {
        std::cerr << "kovcut: " << unknown << ": give --boot-block\n";
        return exit_refused;
    }
    if (request.keep_nvram && !nvram) {
        std::cerr << "kovcut: " << unknown << ": give --nvram\n";
        return exit_refused;
    }
    // A size still unknown here belongs to an area that the options do not keep, so 0 stands in
    // for it.
    setup.boot_block = boot_block.value_or(0);
    setup.nvram = nvram.value_or(0);
    // Records what the results depend on, for --list-cuts and for the results document. The plan's
    // digest and size, and the hashes of the image and the --com file, are added in the try block
    // below.
    kovcut::Manifest manifest;
    manifest.board_name = setup.board.name;
    manifest.board_word = board;
    // The hash covers the bytes the board was made from, so two profile files that share a board
    // name but differ in content can be told apart.
    manifest.profile_sha256 = kovtools::sha256_hex(profile);
    manifest.part = part_name;
    manifest.image_given = setup.image.has_value();
    if (!flash_file.empty()) manifest.flash_sha256 = kovtools::sha256_hex(setup.board.flash_image);
    manifest.options = setup.options;
    manifest.seed = setup.seed;
    manifest.drawn_cuts = setup.random_cuts;
    manifest.at_units = setup.at_units;
    manifest.boot_block = setup.boot_block;
    manifest.nvram = setup.nvram;
    manifest.sizes_given = setup.sizes_given;
    manifest.replay_dir = replay_dir;
    manifest.shard = setup.shard;
    try {
        if (!setup.com_file.empty()) {
            manifest.com_sha256 = kovtools::sha256_of_file(setup.com_file);
            if (!manifest.com_sha256)
                throw std::runtime_error("cannot read --com file '" + setup.com_file + "'");
        }
        // Every shard works out the whole plan for its digest; a shard of
        // one holds it whole.
        const auto planned = [&manifest](const kovcut::Campaign& plan) {
            // A plan without an image hash leaves the manifest's field unset instead of storing an
            // empty string.
            if (!plan.image_sha256.empty()) manifest.image_sha256 = plan.image_sha256;
            manifest.plan_size = plan.plan_size;
            manifest.plan_sha256 = kovcut::plan_sha256(plan);
        };
        if (list_cuts) {
            // Planning does not cut, so this path writes no output files and returns 0 without
            // judging anything.
            const kovcut::Campaign plan = kovcut::plan_campaign(setup);
            planned(plan);
            kovcut::print_plan(manifest, plan, std::cout);
            return 0;
        }
        const kovcut::Campaign campaign = kovcut::run_campaign(setup);
        if (setup.shard.count == 1) {
            planned(campaign);
        } else {
            // Used as a position in plan.cuts, a cut's index must lead to the same bus cycle in
            // the whole plan: cut 5 of a shard is compared with plan.cuts[5]. A mismatch throws,
            // and no results are written under a digest that does not describe them.
            const kovcut::Campaign plan = kovcut::plan_campaign(setup);
            planned(plan);
            // The digest speaks for the shard's cuts only if they are the plan's.
            for (const kovcut::CutResult& cut : campaign.cuts)
                if (cut.index >= plan.cuts.size() || plan.cuts[cut.index].cycle != cut.cycle)
                    throw kovcut::CampaignError("cut " + std::to_string(cut.index) +
                                                " of the shard is not the plan's");
        }

        // The board and the part are passed as typed on the command line, not as loaded, since
        // they go into a command to be run again. The file name and the options follow in the
        // order that tail_characters uses.
        kovcut::ReplaySetup replay{board, part, setup.com_file, replay_dir, {}};
        if (!campaign.mac_update) replay.words.push_back("BIOS.ROM");
        replay.words.insert(replay.words.end(), setup.options.begin(), setup.options.end());
        // Runs parallel to campaign.cuts: a cut without a violation gets an empty string, so that
        // both lists keep the same positions.
        kovcut::ReplayLines replays;
        for (const kovcut::CutResult& cut : campaign.cuts)
            replays.push_back(cut.violation() ? kovcut::replay_line(replay, cut) : "");
        // Written before the table, so the files that the replay lines rely on exist by the time a
        // reader sees them. A MAC update has no image file and passes nullopt; for other updates
        // update_image gives the image from the set-up.
        if (campaign.violations() > 0)
            kovcut::write_replay_files(replay_dir, setup.board.flash_image,
                                       campaign.mac_update ? std::nullopt
                                                           : std::optional<std::vector<uint8_t>>(
                                                                 kovcut::update_image(setup)));

        kovcut::print_campaign(campaign, setup, replays, std::cout);
        write_outputs(kovcut::results_json(manifest, campaign, replays), json_file, junit_file);
        return kovcut::campaign_status(campaign);
    } catch (const kovcut::KeptAreaRewritten& e) {
        // Handled apart from the general case below, so that a rewritten kept area ends with its
        // own status instead of exit_refused.
        std::cerr << "kovcut: " << e.what() << "\n";
        return exit_kept_destroyed;
    } catch (const std::exception& e) {
        // Everything else that throws ends here, including a CampaignError from the shard check
        // and an output file that could not be written after the campaign had run.
        std::cerr << "kovcut: " << e.what() << "\n";
        return exit_refused;
    }
}
