#include "argument_checks.h"

#include <algorithm>
#include <cctype>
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

// "-B", "-n", "-M001122334455": one of the utility's option letters after a
// dash, as the utility's own options read with a slash before them.
bool utility_option_without_slash(std::string_view word) {
    constexpr std::string_view letters = "?BNSCRLKIGMOA";
    if (word.size() < 2 || word[0] != '-') return false;
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(word[1])));
    if (letters.find(letter) == std::string_view::npos) return false;
    if (word.size() == 2) return true;
    return letter == 'M' && std::all_of(word.begin() + 2, word.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

// The command line as it was meant: the utility's words after "--", each of
// its options given with a dash written with a slash in front.
std::string meant_command(const std::vector<std::string>& words_before, int from, int argc,
                          const char* const* argv) {
    std::vector<std::string> rest(words_before);
    bool after_separator = false;
    for (int j = from; j < argc; ++j) {
        const std::string word = argv[j];
        if (word == "--" && !after_separator) {
            after_separator = true;
            continue;
        }
        rest.push_back(!after_separator && utility_option_without_slash(word) ? "/" + word : word);
    }
    return "kovsim [OPTIONS] --" + joined_words(rest);
}

}  // namespace

std::optional<std::string> check_arguments(const CLI::App& app, int argc, const char* const* argv) {
    std::vector<std::string> words;
    std::set<const CLI::Option*> seen;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") return std::nullopt;
        if (arg.size() < 2 || arg[0] != '-') {
            words.emplace_back(arg);
            continue;
        }
        const size_t equals = arg.find('=');
        const std::string name(arg.substr(0, equals));
        const CLI::Option* option = app.get_option_no_throw(name);
        if (!option) {
            // "-B", "-N": the utility's own options, which start with a slash
            // ("/-B"); kovsim would take them for options of its own.
            if (utility_option_without_slash(arg))
                return "'" + name +
                       "' is not a kovsim option; the utility's options start with a slash: " +
                       meant_command(words, i, argc, argv);
            return "there is no option '" + name + "' (kovsim --help lists the options)";
        }
        if (single_valued(*option) && !seen.insert(option).second)
            return name + " is given more than once; give it once";
        if (!takes_value(*option)) {
            if (equals != std::string_view::npos) return name + " takes no value";
            continue;
        }
        if (equals == std::string_view::npos) {
            if (i + 1 >= argc) return name + " needs a value (" + option->get_option_text() + ")";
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
