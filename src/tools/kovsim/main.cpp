// kovsim: runs the utility on a simulated PC. The board, its flash contents,
// the DOS drive folder, the keys and the command tail make the machine; the
// console shows live, and the end state can be written out as files.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "c_escapes.h"
#include "exit_status.h"
#include "host_files.h"
#include "live_console.h"
#include "sim/board.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/faults.h"
#include "sim/session.h"
#include "simlink/binding.h"

namespace {

struct Options {
    std::string board = "default";
    std::string flash, drive = ".", keys, console, screen, trace, report;
    std::optional<std::string> tail;
    std::optional<std::string> service;
    bool list_boards = false;
    std::vector<std::string> words;
    std::optional<std::string> part;
    bool list_parts = false;
    std::vector<std::string> faults;
};

int usage_error(const std::string& message) {
    std::cerr << "kovsim: " << message << "\n";
    return kovsim::exit_usage;
}

void list_boards() {
    for (const sim::BoardSummary& board : sim::list_boards())
        std::cout << board.name << "  " << board.description << "\n";
}

// One line per part model: name, ID word (device * 100h + manufacturer),
// size in KiB, description.
void list_parts() {
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m) {
        char id[8];
        std::snprintf(id, sizeof id, "0x%04X", static_cast<unsigned>(m->id_word()));
        std::cout << m->name << "  " << id << "  " << m->size / 1024 << "  " << m->description
                  << "\n";
    }
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

int run(const Options& options) {
    sim::SessionSetup setup;
    try {
        setup.board = sim::load_board(options.board);
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    }
    if (options.service) {
        try {
            sim::override_service_mode(setup.board.service, *options.service);
        } catch (const std::invalid_argument& error) {
            return usage_error(error.what());
        }
    }

    try {
        if (options.part) sim::set_board_part(setup.board, *options.part);
        sim::parse_faults(options.faults);
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    } catch (const sim::FaultError& error) {
        return usage_error(error.what());
    }
    setup.faults = options.faults;

    if (options.tail && !options.words.empty())
        return usage_error("give the command tail either as --tail or as words, not both");
    try {
        setup.tail = options.tail ? sim::CommandTail::raw(*options.tail)
                                  : sim::CommandTail::from_words(options.words);
    } catch (const std::invalid_argument& error) {
        return usage_error(error.what());
    }

    auto keys = kovsim::decode_c_escapes(options.keys);
    if (!keys) return usage_error("malformed escape in --keys '" + options.keys + "'");
    setup.keys = *keys;
    setup.drive = options.drive;

    if (!options.flash.empty()) setup.flash = kovsim::read_host_file(options.flash);

    std::ofstream trace;
    if (!options.trace.empty()) {
        trace.open(options.trace, std::ios::trunc);
        if (!trace) throw std::runtime_error("cannot write '" + options.trace + "'");
        setup.trace = &trace;
    }
    setup.console_echo = [](uint8_t byte) { kovsim::show_console_byte(std::cout, byte); };

    sim::SessionResult result;
    try {
        result = sim::run_session(setup, simlink::run_utility);
    } catch (const sim::SessionError& error) {
        return usage_error(error.what());
    } catch (const sim::BoardError& error) {
        return usage_error(error.what());
    }
    std::cout.flush();

    // The flash keeps what the run left in it, however the run ended.
    if (!options.flash.empty())
        kovsim::write_host_file(options.flash,
                                std::string_view(reinterpret_cast<const char*>(result.flash.data()),
                                                 result.flash.size()));
    if (!options.console.empty()) kovsim::write_host_file(options.console, result.console);
    if (!options.screen.empty()) kovsim::write_host_file(options.screen, joined(result.screen));
    if (!options.report.empty())
        kovsim::write_host_file(options.report, result.report.dump(2) + "\n");
    if (trace.is_open()) {
        trace.close();
        if (!trace) throw std::runtime_error("cannot write '" + options.trace + "'");
    }

    const sim::RunOutcome& outcome = result.outcome;
    if (outcome.end != sim::RunEnd::exit && outcome.end != sim::RunEnd::reset)
        std::cerr << "\nkovsim: run stopped (" << sim::run_end_name(outcome.end)
                  << "): " << outcome.message << "\n";
    return kovsim::exit_status_for(outcome.end);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Runs KOVROM on a simulated PC."};
    app.footer(kovsim::exit_status_help);
    Options options;
    app.add_option("--board", options.board,
                   "board profile: a name from --list-boards, or a TOML file (default: default)")
        ->default_val("default")
        ->option_text("NAME|FILE");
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
    app.add_option("--keys", options.keys, "keys for the DOS key queue, C escapes (\\r, \\x1b)")
        ->option_text("KEYS");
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
    app.add_option("--report", options.report, "write the end state as JSON to FILE")
        ->option_text("FILE");
    app.add_flag("--list-boards", options.list_boards, "list the boards and exit");
    app.add_option("--part", options.part,
                   "flash part model in place of the board's (the flash size follows it)")
        ->option_text("MODEL");
    app.add_flag("--list-parts", options.list_parts, "list the flash part models and exit");
    app.add_option("--fault", options.faults,
                   std::string("inject a fault (repeatable): ") + sim::fault_kinds_help)
        ->option_text("KIND")
        ->allow_extra_args(false)
        ->take_all();
    app.add_option("words", options.words, "the program's command line after its name")
        ->option_text("WORD...");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
        return kovsim::exit_ok;
    } catch (const CLI::ParseError& error) {
        return usage_error(error.what());
    }

    try {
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
        std::cerr << "kovsim: " << error.what() << "\n";
        return kovsim::exit_host_error;
    }
}
