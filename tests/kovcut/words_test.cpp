// The words kovcut writes for other programs to read: the shard a CI job
// names, command lines a POSIX shell runs, and text that XML holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kovcut/junit.h"
#include "kovcut/replay.h"
#include "kovcut/shard_option.h"
#include "kovcut/shell_words.h"
#include "markup/xml_escape.h"

namespace {

std::string shell_quoted_path(const std::filesystem::path& path) {
    return kovcut::shell_quoted(path.string());
}

TEST(ShardOption, TakesIOfNFromOneAndRefusesEveryOtherForm) {
    const struct {
        const char* text;
        unsigned index, count;
    } taken[] = {{"1/1", 1, 1}, {"3/3", 3, 3}, {"2/5", 2, 5}, {"10/12", 10, 12}};
    for (const auto& t : taken) {
        const auto shard = kovcut::parse_shard(t.text);
        ASSERT_TRUE(std::holds_alternative<kovcut::CampaignSetup::Shard>(shard)) << t.text;
        EXPECT_EQ(std::get<kovcut::CampaignSetup::Shard>(shard).index, t.index) << t.text;
        EXPECT_EQ(std::get<kovcut::CampaignSetup::Shard>(shard).count, t.count) << t.text;
    }
    const struct {
        const char* text;
        const char* says;
    } refused[] = {
        {"0/3", "shards are numbered from 1, 1/3 to 3/3 (a 0-based job index needs its +1)"},
        {"4/3", "there are only 3 shards"},
        {"1/0", "the count of shards is at least 1"},
        {"0/0", "the count of shards is at least 1"},
        {"2", "is not I/N"},
        {"a/b", "is not I/N"},
        {"-1/3", "is not I/N"},
        {"+1/3", "is not I/N"},
        {" 1/3", "is not I/N"},
        {"1/3/4", "is not I/N"},
        {"1/", "is not I/N"},
        {"", "is not I/N"},
        {"99999999999/3", "is not I/N"},
    };
    for (const auto& r : refused) {
        const auto shard = kovcut::parse_shard(r.text);
        ASSERT_TRUE(std::holds_alternative<std::string>(shard)) << r.text;
        const std::string& why = std::get<std::string>(shard);
        EXPECT_EQ(why.rfind(std::string("--shard '") + r.text + "'", 0), 0u) << why;
        EXPECT_NE(why.find(r.says), std::string::npos) << why;
    }
}

std::string output_of(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "(no shell)";
    std::string out;
    char buffer[256];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    pclose(pipe);
    return out;
}

// What /bin/sh makes of a line: the words it passes to printf, each ended
// with a bar.
std::string shell_words_of(const std::string& line) {
    return output_of("printf '%s|' " + line);
}

TEST(ShellWords, EveryWordReachesTheProgramAsItWasAndPlainOnesStayUnquoted) {
    const struct {
        std::string word;
        bool plain;
    } cases[] = {
        {"/-B", true},
        {"power-loss@1370886", true},
        {"kovcut-replay/cut-7.rom", true},
        {"", false},
        {"re play/FLASH.ROM", false},
        {"it's", false},
        {"'", false},
        {"\"quoted\"", false},
        {"$HOME", false},
        {"`id`", false},
        {"a\\b", false},
        {"*.ROM", false},
        {"a;b && c", false},
        {"line\nbreak", false},
        {"~", false},
    };
    for (const auto& c : cases) {
        const std::string quoted = kovcut::shell_quoted(c.word);
        EXPECT_EQ(quoted == c.word, c.plain) << c.word << " as " << quoted;
        EXPECT_EQ(shell_words_of(quoted), c.word + "|") << quoted;
    }
    EXPECT_EQ(shell_words_of(kovcut::shell_command({"a b", "", "c"})), "a b||c|");
}

// A replay line run by /bin/sh with a kovsim that logs the words it was
// given, one run a line, and ends as a run cut by a power loss does (7).
TEST(ReplayLine, RunsTheCutAndWhenTheSecondRunFailedThatRunOnACopyOfTheCutsFlash) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("kovcut-replay-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "bin");
    const std::string log = (dir / "kovsim.log").string();
    {
        std::ofstream stub(dir / "bin" / "kovsim");
        stub << "#!/bin/sh\nfor w in \"$@\"; do printf '[%s]' \"$w\"; done >>'" << log
             << "'\necho >>'" << log << "'\nexit 7\n";
    }
    std::filesystem::permissions(dir / "bin" / "kovsim", std::filesystem::perms::owner_all);
    const std::string replay_dir = (dir / "re play").string();
    kovcut::write_replay_files(replay_dir, std::vector<uint8_t>(0x40000, 0x5A),
                               std::vector<uint8_t>(0x40000, 0xA5));

    kovcut::ReplaySetup setup{
        "my board.toml", "SST39SF040", "KOV ROM.COM", replay_dir, {"BIOS.ROM", "/-B", "/-N"}};
    kovcut::CutResult cut;
    cut.index = 12;
    cut.cycle = 4242;
    const std::string r = replay_dir + "/";
    const std::string common =
        "[--board][my board.toml][--part][SST39SF040][--com][KOV ROM.COM][--keys][]";
    const std::string tail = "[--][BIOS.ROM][/-B][/-N]";
    const std::string cut_run = common + "[--flash][" + r + "cut-12.rom][--drive][" + r +
                                "drive][--report][" + r + "cut-12.json][--fault][power-loss@4242]" +
                                tail + "\n";
    const std::string second_run = common + "[--flash][" + r + "cut-12-again.rom][--drive][" + r +
                                   "drive][--report][" + r + "cut-12-again.json]" + tail + "\n";
    const auto logged = [&log] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    const std::string path = "PATH=" + shell_quoted_path(dir / "bin") + ":\"$PATH\" ";
    for (const bool completed_after : {true, false}) {
        std::filesystem::remove(log);
        std::filesystem::remove(r + "cut-12.rom");
        cut.completed_after = completed_after;
        output_of(path + "sh -c " + kovcut::shell_quoted(kovcut::replay_line(setup, cut)));
        EXPECT_EQ(logged(), completed_after ? cut_run : cut_run + second_run);
        // The cut started from the flash at power-on, and the second run from
        // a copy of the cut's flash.
        EXPECT_TRUE(std::filesystem::exists(r + "cut-12.rom"));
        EXPECT_EQ(std::filesystem::exists(r + "cut-12-again.rom"), !completed_after);
        EXPECT_EQ(std::filesystem::file_size(r + "cut-12.rom"), 0x40000u);
    }
    std::ifstream image(r + "drive/BIOS.ROM", std::ios::binary);
    EXPECT_EQ(image.get(), 0xA5);
    std::filesystem::remove_all(dir);
}

TEST(XmlText, MarkupBecomesEntitiesAndWhatXmlCannotHoldBecomesAReplacement) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string text, in_text, in_attribute;
    } cases[] = {
        {"a<b&c>d", "a&lt;b&amp;c&gt;d", "a&lt;b&amp;c&gt;d"},
        {"ended with \"X\"; it's", "ended with &quot;X&quot;; it&#39;s",
         "ended with &quot;X&quot;; it&#39;s"},
        // Line breaks and tabs in an attribute would be read as blanks.
        {"one\ntwo\tthree\r", "one\ntwo\tthree\r", "one&#10;two&#9;three&#13;"},
        {std::string("nul\0bell\a", 9), "nul" + fffd + "bell" + fffd, "nul" + fffd + "bell" + fffd},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE",
         "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE"},
        // A code page byte, an overlong slash, a surrogate, a cut sequence.
        {"\x82h", fffd + "h", fffd + "h"},
        {"\xC0\xAF", fffd + fffd, fffd + fffd},
        {"\xED\xA0\x80", fffd + fffd + fffd, fffd + fffd + fffd},
        {"\xE2\x82", fffd + fffd, fffd + fffd},
        {"\xEF\xBF\xBE", fffd + fffd + fffd, fffd + fffd + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kovtools::xml_escaped(c.text, false), c.in_text) << c.text;
        EXPECT_EQ(kovtools::xml_escaped(c.text, true), c.in_attribute) << c.text;
    }
}

}  // namespace
