// kovsim: runs the utility on a simulated PC. The board, its flash contents,
// the DOS drive folder, the keys and the command tail make the machine; its
// screen shows live, and the end state can be written out as files.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "argument_checks.h"
#include "c_escapes.h"
#include "cut_name.h"
#include "digest/sha256.h"
#include "drive_file_check.h"
#include "end_line.h"
#include "exit_status.h"
#include "host_files.h"
#include "json_outputs.h"
#include "key_at.h"
#include "kovimg/flash_map_svg.h"
#include "live_view.h"
#include "power_cuts.h"
#include "realtime_pace.h"
#include "run_image.h"
#include "run_map.h"
#include "run_verdict.h"
#include "run_watch.h"
#include "sim/board.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/faults.h"
#include "sim/session.h"
#include "simcom/com_runner.h"
#include "simlink/binding.h"
#include "simlink/end_message.h"
#include "terminal_keys.h"
#include "tool_version.h"

namespace {

// The command line as CLI11 leaves it: main binds the fields by reference, so the object has to
// outlive the parse. An empty path among the outputs means that file was not asked for.
struct Options {
    std::string board = "default";
    std::string flash, drive = ".", keys, console, screen, trace, report, map;
    std::optional<std::string> tail;
    std::optional<std::string> service;
    bool list_boards = false;
    std::vector<std::string> words;
    std::optional<std::string> part;
    bool list_parts = false;
    std::vector<std::string> faults;
    std::string com;  // a .COM program file to run on the emulated 386 instead
    bool fail_on_error = false;
    std::vector<std::string> keys_at;
    bool break_on = false;
    bool keys_given = false;              // --keys, even empty
    std::optional<std::string> realtime;  // the factor
};

// Returns the status as well as printing, so that a refusal in run or main is a single return
// statement.
int usage_error(const std::string& message) {
    std::cerr << "kovsim: " << message << "\n";
    return kovsim::exit_usage;
}

void list_boards() {
    std::cout << sim::board_list_text();
}

// The host files a run writes, checked before it starts so that a mistyped
// path costs nothing.
std::optional<std::string> unwritable_output(const Options& options) {
    // Pointers into `options`, so nothing is copied and the message can name the option along with
    // its path. --flash is in the list because the flash is written back after the run.
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--flash", &options.flash}, {"--console", &options.console}, {"--screen", &options.screen},
        {"--trace", &options.trace}, {"--report", &options.report},   {"--map", &options.map},
    };
    for (const auto& [option, path] : outputs) {
        if (path->empty()) continue;
        if (auto reason = kovsim::why_unwritable(*path))
            return std::string(option) + " '" + *path + "' " + *reason;
    }
    return std::nullopt;
}

// The error_code overloads do not throw: a path that cannot be examined counts as false, and is
// reported as not existing.
std::optional<std::string> unusable_drive(const std::string& drive) {
    std::error_code error;
    if (!std::filesystem::exists(drive, error)) return "--drive '" + drive + "' does not exist";
    if (!std::filesystem::is_directory(drive, error))
        return "--drive '" + drive + "' is not a folder";
    return std::nullopt;
}

// One line per part model: name, ID word (device * 100h + manufacturer),
// size in KiB, description.
void list_parts() {
    // The table ends with an entry whose name is null, and has no separate count.
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m) {
        // Four hex digits with 0x and the terminator take 7 bytes; snprintf would cut a longer
        // text, not write past the array.
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(m->id_word()));
        std::cout << m->name << "  " << id << "  " << m->size / 1024 << "  " << m->description
                  << "\n";
    }
}

// Ends the last line with a line feed too; no lines at all give an empty text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Turns the options into a SessionSetup, runs the session, then writes the files and the closing
// lines from its result. Refused input returns the usage status from here; a host file that cannot
// be read or written throws, and main turns that into the host error status. Nothing may be moved
// out of `setup` on the way, since its tail, board and keys are read again after the session.
int run(const Options& options) {
    sim::SessionSetup setup;
    std::string board_profile;  // the bytes the board was made from
    try {
        sim::LoadedBoard loaded = sim::load_board_and_profile(options.board);
        setup.board = std::move(loaded.board);
        board_profile = std::move(loaded.profile);
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    }
    // Comes before the fault check below, which has to see the service the run will really have,
    // not the one in the profile.
    if (options.service) {
        try {
            sim::override_service_mode(setup.board.service, *options.service);
        } catch (const std::invalid_argument& error) {
            return usage_error(error.what());
        }
    }

    try {
        if (options.part) sim::set_board_part(setup.board, *options.part);
        // Called for its FaultError alone: the parsed result is dropped, and the session gets the
        // texts.
        sim::parse_faults(options.faults);
        // The board's faults and those of --fault are joined because either may not suit the
        // service. The joined list serves this check only.
        std::vector<std::string> all_faults = setup.board.faults;
        all_faults.insert(all_faults.end(), options.faults.begin(), options.faults.end());
        if (auto problem = sim::unfit_service_fault(setup.board.service, all_faults))
            return usage_error(*problem);
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    } catch (const sim::FaultError& error) {
        return usage_error(error.what());
    }
    // Only the --fault texts; the board's own are already in setup.board.faults, and adding them
    // here would list them twice.
    setup.faults = options.faults;

    if (options.tail && !options.words.empty())
        return usage_error("give the command tail either as --tail or as words, not both");
    // A warning and no refusal: --tail '/L' runs with exactly that tail, and ' /L' runs without
    // the warning.
    if (options.tail && !options.tail->empty() && options.tail->front() != ' ')
        std::cerr << "kovsim: warning: the --tail does not begin with a blank; COMMAND.COM "
                     "always puts one before the words\n";
    try {
        // With neither a tail nor words, from_words gets an empty list. Both ways of making a tail
        // may refuse their input with std::invalid_argument.
        setup.tail = options.tail ? sim::CommandTail::raw(*options.tail)
                                  : sim::CommandTail::from_words(options.words);
    } catch (const std::invalid_argument& error) {
        return usage_error(error.what());
    }

    auto keys = kovsim::decode_c_escapes(options.keys);
    if (!keys) return usage_error("malformed escape in --keys '" + options.keys + "'");
    setup.keys = *keys;
    for (const std::string& text : options.keys_at) {
        auto pressed = kovsim::parse_key_at(text);
        if (const std::string* problem = std::get_if<std::string>(&pressed))
            return usage_error(*problem);
        // Appended in command-line order: --key-at cycle=100:ab followed by --key-at output=5:c
        // gives three entries, a and b for cycle 100 and c for output 5.
        for (const sim::TypedKey& key : std::get<std::vector<sim::TypedKey>>(pressed))
            setup.pressed_keys.push_back(key);
    }
    setup.break_on = options.break_on;
    // The folder has to be known good first: the size check that follows and the image read
    // further down are both given it.
    if (auto problem = unusable_drive(options.drive)) return usage_error(*problem);
    setup.drive = options.drive;
    if (auto problem = kovsim::oversized_tail_file(options.drive, setup.tail.characters(),
                                                   setup.board.dos_drive_letter))
        return usage_error(*problem);
    // Has to stand ahead of read_host_file below, which reads whole files and would not come to an
    // end on some devices.
    if (!options.flash.empty())
        if (auto problem = kovsim::why_not_a_flash_file(options.flash))
            return usage_error("--flash '" + options.flash + "' " + *problem);
    if (auto problem = unwritable_output(options)) return usage_error(*problem);
    kovsim::RunWatch::Setup watching;
    // The single '=' is meant: it stores the factor and tests it at once, and an empty result is
    // the refusal. Without --realtime the left side is false, the assignment does not take place,
    // and watching.realtime keeps its default.
    if (options.realtime && !(watching.realtime = kovsim::realtime_factor(*options.realtime)))
        return usage_error("--realtime '" + *options.realtime + "': the factor is " +
                           kovsim::realtime_factor_rule);
    // Passes keys_given and not whether the text is empty, so that --keys '' still counts as keys
    // given on the command line.
    watching.terminal_keys = kovsim::terminal_keyboard_wanted(
        kovsim::host_terminal(), options.keys_given, !options.keys_at.empty());

    // A missing file gives an empty optional here, not an error; the flash is then made from the
    // board's contents, and the write after the run creates the file.
    if (!options.flash.empty()) setup.flash = kovsim::read_host_file(options.flash);

    // Declared at this level because setup.trace points to it: the stream has to live through the
    // session. Opening truncates the file, so it waits until the option checks above have passed.
    std::ofstream trace;
    if (!options.trace.empty()) {
        trace.open(options.trace, std::ios::trunc);
        if (!trace) throw std::runtime_error("cannot write '" + options.trace + "'");
        setup.trace = &trace;
    }
    // `live`, `witness` and `watch` are captured by reference in the callbacks stored in `setup`,
    // so they must not go out of scope before run_session returns. `watch` is built on `live` and
    // therefore declared after it, which also destroys it first.
    kovsim::LiveView live(std::cout);
    setup.console_echo = live.console_echo();
    kovsim::RunWitness witness;
    kovsim::RunWatch watch(watching, live);
    // Called with the machine before the program runs. live.attach lays its watcher over the video
    // memory and draws the first picture, so it goes before the watch, which works with that view.
    setup.prepare = [&live, &witness, &watch](sim::Pc& pc) {
        witness.power_on(pc);
        live.attach(pc);
        watch.attach(pc);
    };
    // The image the tail names, read before the run: what the flash was to hold.
    const kovsim::RunImage run_image = kovsim::rom_file_of_run(
        setup.drive, setup.tail.characters(), setup.board.flash_size, setup.board.dos_drive_letter);
    // A reference and no copy: run_image has to stay alive until the verdict and the map have used
    // the bytes.
    const std::vector<uint8_t>& image = run_image.bytes;

    // The host build of the utility, or the given .COM program on the
    // emulated 386 with the same machine around it.
    std::vector<uint8_t> com_image;
    // com_image stands outside the `if` because the .COM runner holds it by reference and is
    // called only later, inside run_session.
    sim::ProgramRunner runner = simlink::run_utility;
    if (!options.com.empty()) {
        try {
            com_image = simcom::load_com_file(options.com);
        } catch (const sim::SessionError& error) {
            return usage_error(error.what());
        }
        // The emulated program hands over no message of its own, so the end message is taken from
        // the console bytes. The "File not found!" comparison near the end of run relies on it.
        runner = [&com_image](sim::Pc& pc) {
            sim::RunOutcome outcome = simcom::run_com(pc, com_image);
            simlink::take_end_message_from_console(outcome, pc.dos().console_bytes());
            return outcome;
        };
    }

    // The last file DOS looked for and did not find, for a hint when the
    // name was cut to 8.3.
    std::optional<sim::FileTable::MissingFile> missing_file;
    // The last moment the machine can be asked: missing_file is copied out here for the hint after
    // the run. The detaching goes in the reverse order of `prepare`, and live.detach draws the
    // final picture before it unmaps its watcher.
    setup.inspect = [&live, &watch, &missing_file](sim::Pc& pc) {
        watch.detach(pc);
        live.detach(pc);
        missing_file = pc.dos().last_missing_file();
    };

    // Declared before the `try` so that the result outlives it; the two kinds of refusal the
    // session may throw are still reported as usage errors.
    sim::SessionResult result;
    try {
        result = sim::run_session(setup, runner);
    } catch (const sim::SessionError& error) {
        return usage_error(error.what());
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    }
    // Moves the cursor to a fresh line before anything goes to standard error, which is often the
    // same terminal.
    live.finish();
    // The variable has the name of the namespace. verdict:: below still means the namespace,
    // because a name before :: is looked up among namespaces, types and templates only.
    const verdict::Verdict verdict = witness.judge(result.flash, setup.tail.characters(), image);
    // update overwrites keys of the same name, so the verdict's values win over the session's, and
    // the assignments below win over both.
    result.report.update(verdict::report_keys(verdict));
    // What the run was: the report's schema, the tool, and the files it ran on.
    result.report["schema"] = kovtools::kovsim_report_schema;
    result.report["tool"] = kovtools::tool_json("kovsim");
    result.report["board_profile_sha256"] = kovtools::sha256_hex(board_profile);
    // Both branches are made json so that the conditional has one type. With no hash the key is
    // still there, holding null.
    result.report["image_sha256"] =
        run_image.sha256 ? nlohmann::json(*run_image.sha256) : nlohmann::json(nullptr);
    // Unlike the hash above, this key is absent when no signal came.
    if (watch.interrupted_by()) result.report["interrupted_by"] = watch.interrupted_by();

    // The flash keeps what the run left in it, however the run ended.
    if (!options.flash.empty())
        kovsim::write_host_file(options.flash,
                                std::string_view(reinterpret_cast<const char*>(result.flash.data()),
                                                 result.flash.size()));
    // The console goes out byte for byte as the program wrote it, while the screen is joined from
    // text lines.
    if (!options.console.empty()) kovsim::write_host_file(options.console, result.console);
    if (!options.screen.empty()) kovsim::write_host_file(options.screen, joined(result.screen));
    // Every key has to be set before this point: one added further down would be missing from the
    // file.
    if (!options.report.empty())
        kovsim::write_host_file(options.report, result.report.dump(2) + "\n");
    // The map is drawn from result.report, so it too has to follow the merging above.
    if (!options.map.empty()) {
        // The host build tells which stretch the program left unwritten; a
        // .COM program's choice is not known to the simulator.
        const simlink::LastRunReserved reserved =
            options.com.empty() ? simlink::reserved_area_of_last_run() : simlink::LastRunReserved{};
        const kovimg::FlashMap map = kovsim::run_flash_map(
            result.report, static_cast<uint32_t>(result.flash.size()),
            {reserved.start, reserved.length},
            "kovsim run on " + setup.board.name + ": what the run did to the flash",
            {result.flash, image});
        kovsim::write_host_file(options.map, kovimg::flash_map_svg(map));
    }
    // close flushes what is still buffered, and a failure sets the stream's state. Tested here, a
    // full disk becomes an error; left to the destructor it would go unnoticed.
    if (trace.is_open()) {
        trace.close();
        if (!trace) throw std::runtime_error("cannot write '" + options.trace + "'");
    }

    const sim::RunOutcome& outcome = result.outcome;
    // Both keys have to be in the report as booleans: operator[] would add a missing one as null,
    // and get<bool> on null throws, which ends in main as a host error.
    std::cerr << kovsim::end_line(outcome, result.machine.simulated_us, options.flash,
                                  result.report["cmos_cleared"].get<bool>(),
                                  result.report["reset_failed"].get<bool>())
              << "\n";
    // The list made for the check at the start ended with its `try` block, so it is joined again:
    // the board's faults first, then those of --fault, to be compared with the bus cycles the run
    // reached.
    std::vector<std::string> all_faults = setup.board.faults;
    all_faults.insert(all_faults.end(), options.faults.begin(), options.faults.end());
    for (const std::string& line :
         kovsim::unreached_power_cuts(all_faults, outcome.end, result.machine.bus_cycles))
        std::cerr << line << "\n";
    // A failed lookup alone is no reason for the hint, as a program may miss a file and carry on.
    // The message is compared whole, so any change to its wording in the utility has to be made
    // here too.
    if (missing_file && outcome.end_message == "File not found!")
        if (auto line = kovsim::cut_name_line(*missing_file, options.drive))
            std::cerr << *line << "\n";
    // setup.keys holds decoded bytes, so --keys 'a\r' counts as 2. Once --key-at has added keys,
    // the size of --keys is no longer the right total, and the second wording gives no total.
    const size_t keys_left = result.report["keys_left"].get<size_t>();
    if (keys_left > 0 && setup.pressed_keys.empty())
        std::cerr << "kovsim: " << keys_left << " of the " << setup.keys.size()
                  << " --keys were left unread\n";
    else if (keys_left > 0)
        std::cerr << "kovsim: " << keys_left << (keys_left == 1 ? " key was" : " keys were")
                  << " left unread, in the keyboard buffer or still to be pressed\n";
    // Last: what the run left the board with, when it touched the flash or
    // the board would not start.
    if (verdict::worth_telling(verdict))
        std::cerr << "kovsim: " << verdict::summary(verdict) << "\n";
    // An interruption outranks the outcome: the status is exit_interrupted with or without
    // --fail-on-error. The files have been written by now.
    if (watch.interrupted_by()) return kovsim::exit_interrupted;
    return kovsim::exit_status_for(outcome, options.fail_on_error);
}

}  // namespace

// Binds the options, puts the arguments into the form the parser needs, and hands over to a list
// or to run. Its return value is the process's exit status on every path.
int main(int argc, char** argv) {
    CLI::App app{"Runs KOVROM on a simulated PC."};
    app.footer(kovsim::exit_status_help);
    Options options;
    app.add_option("--board", options.board,
                   "board profile: a name from --list-boards, or a TOML file (default: default)")
        ->default_val("default")
        ->option_text("NAME|FILE");
    // Bound to an optional, so that leaving it out keeps the board's own service.
    app.add_option("--service", options.service,
                   "the firmware's flash service instead of the board's: none, register "
                   "(\"$RUP\" only) or area (\"$RUP\", \"$C7S\", \"$HTS\")")
        ->option_text("none|register|area");
    app.add_option("--flash", options.flash,
                   "flash contents: read at power-on, written back at the end "
                   "(made from the board's contents when missing)")
        ->option_text("FILE");
    app.add_option("--drive", options.drive, "host folder that is the DOS drive (default: .)")
        ->default_val(".")
        ->option_text("DIR");
    app.add_option("--keys", options.keys,
                   "keys for the DOS key queue, C escapes (\\r, \\x1b). Without --keys and "
                   "--key-at, kovsim run in the foreground of a terminal (its input and "
                   "output) makes that terminal the board's keyboard: the keys "
                   "typed there go to the program (Enter, Esc, Ctrl-C as on the board), and "
                   "Ctrl-\\ pulls the board's plug as SIGINT and SIGTERM do")
        ->option_text("KEYS");
    // Without allow_extra_args(false) an option bound to a vector would go on taking the words
    // behind it: in --key-at cycle=5:a /L the /L has to stay a word for the program. take_all
    // keeps the values of repeated uses, in order.
    app.add_option("--key-at", options.keys_at,
                   "keys pressed during the run (repeatable, in order): WHEN is cycle=N (at bus "
                   "cycle N) or output=N (once the program has written N console bytes); KEYS "
                   "as for --keys, or ctrl-break")
        ->option_text("WHEN:KEYS")
        ->allow_extra_args(false)
        ->take_all();
    app.add_flag("--break-on", options.break_on,
                 "DOS's BREAK=ON: a Ctrl-C or Ctrl-Break is sensed on every DOS call, not only "
                 "on console input and output");
    app.add_option("--tail", options.tail,
                   "the command tail exactly as in the PSP (leading blank included), "
                   "instead of the words")
        ->option_text("RAW");
    app.add_option("--console", options.console, "write the exact console bytes to FILE")
        ->option_text("FILE");
    app.add_option("--screen", options.screen, "write the final 80x25 screen (UTF-8) to FILE")
        ->option_text("FILE");
    app.add_option("--trace", options.trace, "write one line per bus cycle to FILE")
        ->option_text("FILE");
    app.add_option("--report", options.report,
                   "write the end state as JSON to FILE: how the run ended (end, end_message, "
                   "end_kind, reached, reset_failed), the machine's state, and whether the board "
                   "would start (board_would_start, flash_matches_image, kept_ranges)")
        ->option_text("FILE");
    app.add_option("--map", options.map,
                   "write an SVG picture of the flash's 4 KiB units: erased, programmed, "
                   "reserved, untouched or failed")
        ->option_text("OUT.svg");
    app.add_flag("--list-boards", options.list_boards, "list the boards and exit");
    app.add_option("--part", options.part,
                   "flash part model in place of the board's (the flash size follows it)")
        ->option_text("MODEL");
    app.add_flag("--list-parts", options.list_parts, "list the flash part models and exit");
    // The same pair of settings as for --key-at, and for the same reason: one value per --fault,
    // with later words left to the command tail.
    app.add_option("--fault", options.faults,
                   std::string("inject a fault (repeatable): ") + sim::fault_kinds_help)
        ->option_text("KIND")
        ->allow_extra_args(false)
        ->take_all();
    app.add_option("--com", options.com,
                   "run this DOS .COM program (a built KOVROM.COM) on an emulated 386 instead of "
                   "the host build of the utility")
        ->option_text("FILE");
    app.add_option("--realtime", options.realtime,
                   "pace simulated time to the host's clock, FACTOR times as fast as the board "
                   "(default 1), to watch the screen as at the board")
        ->option_text("[FACTOR]");
    app.add_flag("--fail-on-error", options.fail_on_error,
                 "exit 1 unless the run reported success (a success message, /L, /I, or a "
                 "reset after a verified update)");
    app.set_version_flag("--version", kovtools::version_text("kovsim"),
                         "show the versions of kovsim and of the utility and exit");
    // Positional, so it collects the arguments that belong to no option; run turns them into the
    // command tail.
    app.add_option("words", options.words, "the program's command line after its name")
        ->option_text("WORD...");

    // Only a notice: the run goes on with the defaults.
    if (argc == 1)
        std::cerr << "kovsim: no arguments: the utility runs with an empty command tail "
                     "(kovsim --help lists kovsim's options)\n";
    // "--realtime" with its factor, or none, as one word.
    std::vector<std::string> arguments =
        kovsim::with_realtime_factor(std::vector<std::string>(argv + 1, argv + argc));
    // These pointers lead into the strings of `arguments`, which must not be changed or destroyed
    // before the parse is over.
    std::vector<char*> words{argv[0]};
    for (std::string& argument : arguments) words.push_back(argument.data());
    words.push_back(nullptr);
    // The closing null is not counted: for kovsim --board x, `words` has 4 entries and argc is 3,
    // with argv[argc] null as in any argument vector.
    argc = static_cast<int>(words.size()) - 1;
    argv = words.data();
    // Runs before the parser, so its complaint is the one shown when both would object.
    if (auto problem = kovsim::check_arguments(app, argc, argv)) return usage_error(*problem);
    try {
        // CLI11 reports --help and --version by throwing, and both types derive from ParseError.
        // Their handlers have to come first, or a call for help would end as a usage error.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kovsim::exit_ok;
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << "\n";
        return kovsim::exit_ok;
    } catch (const CLI::ParseError& error) {
        return usage_error(kovsim::reworded_parse_error(error));
    }
    // Known only after the parse; it tells --keys '' from no --keys, which the empty string in
    // options.keys cannot.
    options.keys_given = app.count("--keys") > 0;

    // A folder of profiles named and missing would leave only the built-in board.
    if (auto problem = sim::unusable_boards_dir()) return usage_error(*problem);
    try {
        // The lists return before run, so no board is loaded and no output path is tried. With
        // both flags given, the boards are listed and the parts are not.
        if (options.list_boards) {
            list_boards();
            return kovsim::exit_ok;
        }
        if (options.list_parts) {
            list_parts();
            return kovsim::exit_ok;
        }
        return run(options);
    } catch (const std::exception& error) {
        // Takes the std::runtime_error of the host file functions and of the trace stream, and
        // whatever else run lets through, so that it becomes a message and a status instead of
        // std::terminate.
        std::cerr << "kovsim: " << error.what() << "\n";
        return kovsim::exit_host_error;
    }
}
