// kovpreflight: before a board is at stake, whether an image is safe to
// flash on it. The update runs once on a copy of the board's flash and again
// under a campaign of power cuts; the board's files and the image are only
// read.
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "input_files.h"
#include "kovimg/rom_layout.h"
#include "preflight.h"
#include "report_files.h"
#include "report_html.h"
#include "report_junit.h"
#include "sim/board.h"
#include "sim/session.h"
#include "simcom/com_runner.h"
#include "tool_cli.h"
#include "tool_version.h"

namespace {

constexpr int exit_refused = kovtools::exit_refused;

const char* const exit_statuses =
    "Exit status: 0 safe; 1 risky (the update completes, but a power cut can leave the board "
    "unable to start, or a warning applies); 3 will fail (the utility would refuse the image or "
    "the update would fail); 2 a refusal of kovpreflight's own input (a missing, unreadable or "
    "oversized file, a folder or a device, a board that does not exist, options the utility "
    "would refuse or that ask for no update, an image size no flash image can have), before "
    "anything runs.";

// Colours for a terminal that shows them, as kovsim's screen view decides:
// standard output is a terminal, TERM names one, NO_COLOR is unset or empty.
bool colours_wanted() {
    // The pointer is tested before std::string is built from it, since constructing one from a
    // null pointer is undefined.
    const char* term = std::getenv("TERM");
    const char* no_color = std::getenv("NO_COLOR");
    return isatty(STDOUT_FILENO) == 1 && term && *term && std::string(term) != "dumb" &&
           !(no_color && *no_color);
}

// Reads a size option, keeping "not given" (nullopt) apart from a given 0, which is a valid size.
// In 4096-byte units, 8192 is accepted, while 6144 leaves 2048 over and is refused.
std::optional<uint32_t> unit_size_option(const char* option,
                                         const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    uint32_t size = 0;
    try {
        // A number that cannot be parsed becomes an InputError carrying the option's name, because
        // the handler in main that reports refused input catches that type alone.
        size = kovimg::parse_number(*text);
    } catch (const std::invalid_argument& e) {
        throw kovpreflight::InputError(std::string(option) + ": " + e.what());
    }
    if (size % kovimg::unit_size != 0)
        throw kovpreflight::InputError(std::string(option) + " " + *text +
                                       " is not what the utility keeps: it keeps whole 4K units");
    return size;
}

// Writes the document with an indent of two and a closing newline. A failed open leaves the stream
// in a failed state, so the single test after the write reports that too.
void write_json(const std::string& file, const nlohmann::json& document) {
    const std::string text = document.dump(2) + "\n";
    if (file == "-") {
        std::cout << text;
        return;
    }
    std::ofstream out(file, std::ios::trunc);
    out << text;
    if (!out) throw kovpreflight::InputError("cannot write --json file '" + file + "'");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "kovpreflight: whether an image is safe to flash on a board, from one dry run of the "
        "update on a copy of its flash and a campaign of power cuts\n"
        "  kovpreflight [options] -- NEW.ROM /-B /K ..."};
    app.set_version_flag("--version", kovtools::version_text("kovpreflight"),
                         "show the versions of kovpreflight and of the utility and exit");
    app.footer(exit_statuses);
    kovpreflight::Request request;
    std::string board = "default", flash_file, json_file, html_file, junit_file;
    std::optional<std::string> boot_block_text, nvram_text;
    std::vector<std::string> words;
    // hardware_concurrency may return 0 when the count is unknown. The floor of 1 keeps the
    // default within what --jobs itself accepts, a positive number.
    request.jobs = std::max(1u, std::thread::hardware_concurrency());
    app.add_option("--board", board, "board name or profile file")->capture_default_str();
    app.add_option("--part", request.part, "flash part model in place of the board's");
    app.add_option("--flash", flash_file,
                   "the board's present contents (a saved ROM) in place of its own")
        ->option_text("SAVED.ROM");
    app.add_option("--com", request.com_file,
                   "run the update on this KOVROM.COM on the emulated 386 in place of the host "
                   "build")
        ->option_text("KOVROM.COM");
    app.add_option("--cuts", request.cuts,
                   "power cuts drawn over the run, beside the cuts at "
                   "every phase and unit boundary")
        ->capture_default_str();
    app.add_option("--seed", request.seed, "seed of the drawn cuts")->capture_default_str();
    app.add_option("--jobs", request.jobs,
                   "worker processes of the campaign (default: the "
                   "processors)")
        ->check(CLI::PositiveNumber);
    app.add_option("--json", json_file,
                   "write the document of kovrom/kovpreflight/1 to FILE "
                   "(- for standard output, the text then on stderr)")
        ->option_text("FILE");
    app.add_option("--html", html_file,
                   "write a self-contained HTML report (the verdict, the checks, the flash maps "
                   "and the run's timeline) to FILE")
        ->option_text("FILE");
    app.add_option("--junit", junit_file, "write JUnit XML, one test case per check, to FILE")
        ->option_text("FILE");
    app.add_option("--keep", request.keep_dir,
                   "keep the copies the replay lines of failing cuts name in DIR")
        ->option_text("DIR");
    app.add_option("--boot-block", boot_block_text,
                   "size at the top that /-B keeps, in whole 4K units (default: the service's, "
                   "or the part's layout)")
        ->option_text("SIZE");
    app.add_option("--nvram", nvram_text, "size below the boot block that /-N keeps")
        ->option_text("SIZE");
    // Positional words collect here in the order typed. The first becomes the image and the rest
    // the utility's options, so an option typed ahead of the image would be taken for its file
    // name.
    app.add_option("words", words, "the image, then the utility's options, as typed to it");
    bool list_boards = false;
    app.add_flag("--list-boards", list_boards, "list the boards and exit");
    app.allow_extras(false);
    // A value here means that parsing has already settled the outcome, and the program ends with
    // that status. Otherwise control goes on with the variables bound above filled in.
    if (const auto status = kovtools::parse_command_line(app, argc, argv, "kovpreflight"))
        return *status;
    // Handled ahead of the input checks, so listing the boards needs no image.
    if (list_boards) {
        std::cout << sim::board_list_text();
        return 0;
    }

    // This block fills the request and checks it; the run starts only after it. An InputError
    // thrown anywhere inside ends in one line on stderr and the refusal status. The order matters:
    // the board is loaded first because the option, flash and area checks read its fields.
    try {
        // Must precede words.front() and words.begin() + 1 below, which are undefined on an empty
        // vector.
        if (words.empty())
            throw kovpreflight::InputError("give the image after --: -- NEW.ROM /-B");
        if (const auto why = sim::unusable_boards_dir()) throw kovpreflight::InputError(*why);
        try {
            sim::LoadedBoard loaded = sim::load_board_and_profile(board);
            request.board = std::move(loaded.board);
            request.board_profile = std::move(loaded.profile);
            // The part is set before flash_size is used, so the checks of --flash and of the kept
            // areas compare against the board with that part in place.
            if (!request.part.empty()) sim::set_board_part(request.board, request.part);
        } catch (const sim::BoardError& e) {
            throw kovpreflight::InputError(e.what());
        }
        request.board_argument = board;
        request.image_file = words.front();
        // For NEW.ROM /-B /K the image is NEW.ROM and the options are /-B and /K. An image alone
        // gives an empty list.
        request.options.assign(words.begin() + 1, words.end());
        kovpreflight::check_options(request.options, request.board.dos_oem_number);
        const std::string image_name = "the image '" + request.image_file + "'";
        request.image = kovpreflight::read_input_file(image_name, request.image_file,
                                                      kovimg::largest_flash_size);
        kovpreflight::check_image_size(image_name, request.image.size());
        // A saved ROM replaces the board's contents only if its size equals the flash size
        // exactly; it is neither padded nor cut. It is read after --part has been applied, so it
        // has to fit the replacement part.
        if (!flash_file.empty()) {
            const std::string named = "--flash file '" + flash_file + "'";
            request.board.flash_image =
                kovpreflight::read_input_file(named, flash_file, kovimg::largest_flash_size);
            if (request.board.flash_image.size() != request.board.flash_size)
                throw kovpreflight::InputError(
                    named + " holds " + std::to_string(request.board.flash_image.size()) +
                    " bytes, the board's flash " + std::to_string(request.board.flash_size));
            request.board.flash_source = "given";
            request.flash_file = flash_file;
        }
        if (!request.com_file.empty()) {
            // Called for its checks alone, and the returned bytes are dropped: a missing,
            // irregular or oversized file gets the same wording as the other inputs. The loader
            // below then supplies the bytes that the request carries.
            kovpreflight::read_input_file("--com file '" + request.com_file + "'", request.com_file,
                                          kovimg::largest_flash_size);
            try {
                request.com = simcom::load_com_file(request.com_file);
            } catch (const sim::SessionError& e) {
                throw kovpreflight::InputError(e.what());
            }
        }
        const std::optional<uint32_t> boot_block =
            unit_size_option("--boot-block", boot_block_text);
        const std::optional<uint32_t> nvram = unit_size_option("--nvram", nvram_text);
        // Giving either option sets both sizes, the absent one as 0. With neither, request.sizes
        // stays empty and run_preflight works from the board's own areas.
        if (boot_block || nvram) {
            // The sum is made in 64 bits because it could wrap in 32: 0xFFFFF000 + 0x2000 would
            // come out as 0x1000 and pass, where the 64-bit sum 0x100001000 is refused.
            if (uint64_t{boot_block.value_or(0)} + nvram.value_or(0) > request.board.flash_size)
                throw kovpreflight::InputError(
                    "--boot-block and --nvram together are larger than the flash");
            request.sizes = verdict::AreaSizes{boot_block.value_or(0), nvram.value_or(0)};
        }
        // The output paths are tested here so that a mistyped folder is reported before the
        // campaign is run and not after it. A bare name such as out.json has an empty parent path,
        // meaning the current folder, and skips the folder test.
        if (!json_file.empty() && json_file != "-") {
            const std::filesystem::path folder = std::filesystem::path(json_file).parent_path();
            if (std::filesystem::is_directory(json_file) ||
                (!folder.empty() && !std::filesystem::is_directory(folder)))
                throw kovpreflight::InputError("--json '" + json_file + "' cannot be written");
        }
        // The list holds pointers to the option strings, and an empty string means that the report
        // was not asked for.
        for (const auto& [option, file] :
             {std::pair{"--html", &html_file}, {"--junit", &junit_file}})
            if (!file->empty())
                if (const auto why = kovpreflight::report_path_refusal(option, *file))
                    throw kovpreflight::InputError(*why);
        // A folder that does not exist yet is accepted, since keep_copies creates it. Only an
        // existing path of another kind is refused.
        if (!request.keep_dir.empty() && std::filesystem::exists(request.keep_dir) &&
            !std::filesystem::is_directory(request.keep_dir))
            throw kovpreflight::InputError("--keep '" + request.keep_dir + "' is not a folder");
    } catch (const kovpreflight::InputError& e) {
        std::cerr << "kovpreflight: " << e.what() << "\n";
        return exit_refused;
    }

    // From here on a failure may come from the simulator or from writing a report. Both end with
    // the refusal status in place of the verdict's, even when the verdict has already been
    // printed.
    try {
        const kovpreflight::Preflight preflight = kovpreflight::run_preflight(request);
        // With --json - standard output must hold nothing but the document, so the text moves to
        // stderr. It is then left plain, because colours_wanted looks at standard output only.
        const bool json_out = json_file == "-";
        (json_out ? std::cerr : std::cout)
            << kovpreflight::preflight_text(preflight, !json_out && colours_wanted());
        // The reports are written one after another from the same finished result. If one cannot
        // be written, the exception skips those after it, while files already written stay.
        if (!json_file.empty()) write_json(json_file, kovpreflight::preflight_json(preflight));
        if (!html_file.empty())
            kovpreflight::write_report_file(
                "--html", html_file,
                kovpreflight::html_report(preflight.document,
                                          {preflight.before, preflight.after, preflight.image}));
        if (!junit_file.empty())
            kovpreflight::write_report_file("--junit", junit_file,
                                            kovpreflight::junit_xml(preflight.document));
        // Reached only once each requested report has been written; gives 0, 1 or 3 for safe,
        // risky or will-fail.
        return kovpreflight::exit_status(preflight.verdict);
    } catch (const std::exception& e) {
        std::cerr << "kovpreflight: " << e.what() << "\n";
        return exit_refused;
    }
}
