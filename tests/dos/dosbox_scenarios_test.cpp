// KOVROM.COM on DOSBox against kovsim on the board that models DOSBox's
// machine: for each command tail, the bytes the program writes through DOS
// (captured by DOS redirection) and the final 80x25 screen (captured by
// MEMDUMP.COM after an unredirected run) must be the same on both.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "child_process.h"
#include "dosbox_session.h"
#include "screen_text.h"

namespace dostest {
namespace {

namespace fs = std::filesystem;

struct FixtureFile {
    const char* name;
    size_t size;
};

struct Scenario {
    const char* name;
    const char* tail;  // what follows the program name, as typed (DOS makes it the tail)
    std::vector<FixtureFile> files;
    const char* expected;  // a text the console must hold on both machines, or nullptr
};

constexpr size_t k256K = 256 * 1024;
const std::vector<FixtureFile> kRomFiles = {
    {"BIOS.ROM", k256K}, {"SMALL.ROM", 1000}, {"EMPTY.ROM", 0}, {"A$B.ROM", k256K}};

constexpr const char* kUsage = "Usage: KOVROM ROM_FILE /<COMMAND1> ";
constexpr const char* kNoIsaBridge = "   - ERROR -    Chipset Initialize failed.....";

const Scenario kScenarios[] = {
    // Usage text: empty tail, help, grammar errors.
    {"empty_tail", "", {}, kUsage},
    {"help", " /?", {}, kUsage},
    {"help_among_options", " BIOS.ROM /C /? /L", kRomFiles, kUsage},
    {"unknown_option", " BIOS.ROM /Z", kRomFiles, kUsage},
    {"two_blanks", " BIOS.ROM  /C", kRomFiles, kUsage},
    {"name_glued_to_option", " BIOS.ROM/C", kRomFiles, kUsage},
    {"minus_save", " BIOS.ROM /-s", kRomFiles, kUsage},
    {"options_without_name", " /C /R", kRomFiles, kUsage},
    {"trailing_word", " BIOS.ROM /C X", kRomFiles, kUsage},
    {"odd_mac_digits", " /M12345", kRomFiles, "Incorrect MAC code."},
    // The support lists scroll past the 25 rows of the screen.
    {"support_lists", " /L", {}, "-  Chipset Support List  - "},
    {"support_lists_with_save", " BIOS.ROM /S /L", kRomFiles, "-  Flash Part Support List  - "},
    // The ROM file.
    {"missing_file", " NOFILE.ROM", kRomFiles, "File not found!"},
    {"single_letter_name", " X", kRomFiles, "File not found!"},
    {"lower_case_name_and_option", " bios.rom /c", kRomFiles, "ROM Size : 00040000H"},
    {"wrong_size", " SMALL.ROM", kRomFiles, "ROM Size : 000003E8H"},
    {"empty_file", " EMPTY.ROM", kRomFiles, "ROM Size : 00000000H"},
    {"dollar_in_name", " A$B.ROM", kRomFiles, "ROM Size : 00040000H"},
    // Runs that reach the machine: DOSBox has no firmware flash service and
    // no ISA bridge, so every direct path stops at the chipset scan.
    {"update", " BIOS.ROM", kRomFiles, kNoIsaBridge},
    {"update_direct", " BIOS.ROM /O /C", kRomFiles, kNoIsaBridge},
    {"save", " SAVED.ROM /S", kRomFiles, kNoIsaBridge},
    {"save_to_uncreatable_name", " NODIR\\NEW.ROM /S", kRomFiles, kNoIsaBridge},
    {"identify", " /I", {}, kNoIsaBridge},
    // The MAC code update needs the service: it ends before the chipset scan.
    {"mac_update", " /M00E0C5112233", {}, "System doesn't support KOV RUP service!!"},
    {"identity_check", " BIOS.ROM /K", kRomFiles, "ROM File Name : BIOS.ROM"},
    {"gpnv_erase", " BIOS.ROM /G", kRomFiles, "System doesn't support KOV RUP service!!"},
};

// Test names show the scenario's name, not its bytes.
void PrintTo(const Scenario& s, std::ostream* out) {
    *out << s.name;
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_fixture(const fs::path& folder, const FixtureFile& file) {
    std::ofstream out(folder / file.name, std::ios::binary);
    // A recognisable pattern, the same on both drives.
    for (size_t i = 0; i < file.size; ++i) out.put(static_cast<char>((i * 7 + 0x5A) & 0xFF));
}

// Console bytes with the control and non-ASCII bytes made visible.
std::string visible(const std::string& bytes) {
    std::ostringstream out;
    for (unsigned char c : bytes) {
        if (c == '\n')
            out << "\\n\n";
        else if (c >= 0x20 && c < 0x7F)
            out << c;
        else
            out << "\\x" << std::hex << (c >> 4) << (c & 15) << std::dec;
    }
    return out.str();
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string lines_text(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// A command line that a shell gives back word for word: each word in single
// quotes, a quote inside written as '\''.
std::string shell_words(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += ' ';
        text += '\'';
        for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
        text += '\'';
    }
    return text + "\n";
}

// The screen as one text; empty rows at the bottom do not count, so both
// ways of ending the last line compare equal.
std::string joined(std::vector<std::string> lines) {
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

class DosboxScenario : public testing::TestWithParam<Scenario> {};

TEST_P(DosboxScenario, MatchesSimulator) {
    const Scenario& s = GetParam();
    const fs::path folder = fs::path(DOS_RUNS_DIR) / s.name;

    // DOSBox: one redirected run for the console bytes, one plain run for
    // the screen (redirected output never reaches the screen).
    DosboxSession dosbox{DOSBOX_PROGRAM, folder / "dosbox", std::chrono::seconds(60)};
    dosbox.prepare();
    for (const FixtureFile& f : s.files) write_fixture(dosbox.drive(), f);
    fs::copy_file(KOVROM_COM_FILE, dosbox.drive() / "KOVROM.COM");
    fs::copy_file(MEMDUMP_COM_FILE, dosbox.drive() / "MEMDUMP.COM");
    const std::string command = std::string("KOVROM") + s.tail;
    std::string failure;
    ASSERT_TRUE(
        dosbox.run({command + ">CONSOLE.TXT", command, "MEMDUMP B800 0 FA0 SCREEN.BIN"}, failure))
        << failure;
    ASSERT_TRUE(fs::exists(dosbox.drive() / "CONSOLE.TXT")) << "no console capture";
    const std::string dos_console = read_file(dosbox.drive() / "CONSOLE.TXT");
    const std::vector<std::string> dos_screen =
        screen_lines_from_dump(read_file(dosbox.drive() / "SCREEN.BIN"));
    ASSERT_FALSE(dos_screen.empty()) << "MEMDUMP wrote no 80x25 screen";
    // The same screen as text beside the dump, in kovsim's --screen form, so
    // the two can be diffed by eye.
    write_file(dosbox.drive() / "SCREEN.TXT", lines_text(dos_screen));

    // kovsim: the same tail on a fresh drive with the same files.
    const fs::path sim = folder / "kovsim";
    fs::create_directories(sim / "drive");
    for (const FixtureFile& f : s.files) write_fixture(sim / "drive", f);
    const std::vector<std::string> kovsim_command = {KOVSIM_FILE,
                                                     "--board",
                                                     DOSBOX_BOARD,
                                                     "--drive",
                                                     (sim / "drive").string(),
                                                     "--tail",
                                                     s.tail,
                                                     "--console",
                                                     (sim / "console.bin").string(),
                                                     "--screen",
                                                     (sim / "screen.txt").string()};
    write_file(sim / "command.txt", shell_words(kovsim_command));
    ChildResult run = run_child(kovsim_command, {}, sim / "kovsim.log", std::chrono::seconds(60));
    ASSERT_FALSE(run.timed_out) << "kovsim did not finish";
    ASSERT_EQ(run.exit_status, 0) << read_file(sim / "kovsim.log");
    const std::string sim_console = read_file(sim / "console.bin");
    const std::vector<std::string> sim_screen =
        screen_lines_from_text(read_file(sim / "screen.txt"));

    EXPECT_EQ(visible(dos_console), visible(sim_console)) << "console bytes: DOSBox vs kovsim";
    EXPECT_EQ(dos_console, sim_console);
    EXPECT_EQ(joined(dos_screen), joined(sim_screen)) << "screen: DOSBox vs kovsim";
    if (s.expected) {
        EXPECT_NE(dos_console.find(s.expected), std::string::npos) << s.expected;
    }
}

INSTANTIATE_TEST_SUITE_P(Tails, DosboxScenario, testing::ValuesIn(kScenarios),
                         [](const testing::TestParamInfo<Scenario>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace dostest
