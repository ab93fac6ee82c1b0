/*
 * Walks the command line once, asking the CLI::App which options exist and how many values they
 * take, and stops at the first complaint. Plain words are collected on the way so that a suggested
 * command line can repeat them. Parser errors that arise separately are only reworded here.
 */
#include "argument_checks.h"

#include <set>
#include <string_view>
#include <vector>

namespace kovsim {

namespace {

std::string joined_words(const std::vector<std::string>& words) {
    std::string text;
    // Each word brings its own leading space, so the result can follow "--" directly.
    for (const std::string& word : words) text += " " + word;
    return text;
}

bool takes_value(const CLI::Option& option) {
    return option.get_items_expected_min() > 0;
}

// Given once only: an option that keeps one value (a list option may repeat).
bool single_valued(const CLI::Option& option) {
    return option.get_items_expected_max() == 1;
}

}  // namespace

std::optional<std::string> check_arguments(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> words;
    // Keyed by option rather than by spelling, so two names of one option count as a repeat.
    std::set<const CLI::Option*> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Everything after "--" is left unchecked.
        if (arg == "--") return std::nullopt;
        // A lone "-" counts as a word, which also makes reading arg[1] below valid.
        if (arg.size() < 2 || arg[0] != '-') {
            words.emplace_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name(arg.substr(0, equals));
        const CLI::Option* option = app.get_option_no_throw(name);
        if (!option) {
            if (arg[1] != '-') {
                // "-B", "-N": the utility's own options, which start with a
                // slash ("/-B"); kovsim would take them for options of its own.
                std::vector<std::string> rest(words);
                // Earlier words are kept and the rest are added from here on: "bios.rom -B" is
                // suggested as "-- bios.rom /-B".
                for (int j = i; j < argc; ++j) {
                    const std::string word = argv[j];
                    rest.push_back(word.size() > 1 && word[0] == '-' ? "/" + word : word);
                }
                return "'" + name +
                       "' is not a kovsim option; the utility's options start with a slash: " +
                       "kovsim [OPTIONS] --" + joined_words(rest);
            }
            return "there is no option '" + name + "' (kovsim --help lists the options)";
        }
        // The short circuit keeps repeatable options out of the set.
        if (single_valued(*option) && !seen.insert(option).second)
            return name + " is given more than once; give it once";
        if (!takes_value(*option)) {
            if (equals != std::string_view::npos) return name + " takes no value";
            continue;
        }
        if (equals == std::string_view::npos) {
            if (i + 1 >= argc) return name + " needs a value (" + option->get_option_text() + ")";
            // Skipping it keeps a value such as "-5" or "--" from being read as an option or as
            // the end of the options.
            ++i;  // the value, whatever it looks like
        }
    }
    return std::nullopt;
}

std::string reworded_parse_error(const CLI::ParseError& error) {
    std::string text = error.what();
    // Lower-cases the first letter only before another lower-case letter, so a word in capitals
    // keeps its form.
    if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && text.size() > 1 && text[1] >= 'a' &&
        text[1] <= 'z')
        text[0] = static_cast<char>(text[0] - 'A' + 'a');
    return text + " (kovsim --help lists the options)";
}

}  // namespace kovsim
