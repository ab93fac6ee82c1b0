// The preflight's JUnit file and HTML page, made from a small document of a
// 64 KiB flash (16 units): what each must show of the document, and that no
// text of the input can break either.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "kovpreflight/report_html.h"
#include "kovpreflight/report_input.h"
#include "kovpreflight/report_junit.h"
#include "kovpreflight/report_markup.h"

namespace {

using kovpreflight::markup_escaped;
using nlohmann::json;

constexpr uint32_t flash_size = 0x10000;
constexpr uint32_t base = 0xFFFF0000;
const std::string hostile_name = "<img src=x>&\"'.rom";

std::string address(uint32_t a) {
    return kovpreflight::hex_address(a);
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

json check(const char* id, const char* status, const std::string& line) {
    return {{"id", id}, {"title", std::string(id) + " check"}, {"status", status}, {"line", line}};
}

// The boot block is the top 16 KiB (units 12-15) and kept by /-B; the image
// differs from the board in units 3, 4 and 9 (the rest) and 13 (the boot
// block, kept out). The dry run erased and programmed units 0-11.
json document() {
    json units = json::array();
    for (uint32_t i = 0; i < flash_size / 0x1000; ++i) {
        const bool boot = i >= 12;
        units.push_back({{"address", address(base + i * 0x1000)},
                         {"region", boot ? "boot-block" : "rest"},
                         {"kept", boot},
                         {"changes", i == 3 || i == 4 || i == 9},
                         {"unwritable", false},
                         {"erased", boot ? 0 : 1},
                         {"programmed", boot ? 0 : 0x1000}});
    }
    json cuts = json::array();
    const auto cut = [&](unsigned us, const char* phase, bool starts) {
        cuts.push_back({{"cycle", us * 10},
                        {"cut_us", us},
                        {"kind", "drawn"},
                        {"phase", phase},
                        {"would_start", starts},
                        {"completes_after", true},
                        {"problems", starts ? json::array() : json{"the reset vector is erased"}},
                        {"replay", starts ? json(nullptr)
                                          : json("kovsim --fault power-loss@" +
                                                 std::to_string(us * 10) + " -- BIOS.ROM")}});
    };
    cut(100, "chipset", true);
    cut(2000, "erase", false);
    cut(2500, "erase", false);
    cut(4000, "program", true);
    cut(4500, "program", false);
    return {
        {"verdict", "risky"},
        {"reasons",
         {{{"check", "boot-block"}, {"text", "the image's boot block is kept out"}},
          {{"check", "exposure"}, {"text", "a cut can brick the board"}}}},
        {"checks",
         {check("path", "info", "direct: the board offers no flash service"),
          check("identity", "pass", "/K would pass"), check("boot-block", "warn", "kept out"),
          check("checksum", "skipped", "the run did not get that far"),
          check("exposure", "fail", "3 cuts brick the board")}},
        {"board", {{"name", "demo.board"}}},
        {"image", {{"file", hostile_name}, {"sha256", std::string(64, 'a')}}},
        {"command_tail", " BIOS.ROM /-B"},
        {"build", "host"},
        {"path", {{"taken", "direct"}, {"why", "the board offers no flash service"}}},
        {"changes",
         {{"kept_on_path",
           {{{"area", "boot block"}, {"first", address(base + 0xC000)}, {"last", "FFFFFFFF"}}}},
          {"boot_block_size", 0x4000},
          {"nvram_size", 0},
          {"changed_units", {{"boot_block", 0}, {"nvram", 0}, {"rest", 3}}},
          {"unwritable_units", json::array()},
          {"units", units}}},
        {"dry_run",
         {{"end_message", "Flash Complete ....."},
          {"flash_as_expected", true},
          {"differs_at", nullptr},
          {"board_would_start", true}}},
        {"exposure",
         {{"measured", true},
          {"not_measured", nullptr},
          {"run_us", 6000},
          {"window_ms", 5.9},
          {"windows",
           {{{"from_us", 100}, {"to_us", 4000}, {"failing", 2}},
            {{"from_us", 4000}, {"to_us", 6000}, {"failing", 1}}}},
          {"phases",
           {{{"name", "chipset"}, {"first_us", 0}},
            {{"name", "erase"}, {"first_us", 1000}},
            {{"name", "untimed"}, {"first_us", nullptr}},
            {{"name", "program"}, {"first_us", 3000}}}},
          {"cut_list", cuts}}},
    };
}

TEST(ReportMarkup, EscapesWhatMarkupReadsAndReplacesWhatXmlCannotHold) {
    const struct {
        std::string in, out;
    } rows[] = {
        {"a<b>&c", "a&lt;b&gt;&amp;c"},
        {"\"q\" 'a'", "&quot;q&quot; &#39;a&#39;"},
        {"tab\tnl\ncr\r", "tab\tnl\ncr\r"},
        {std::string("nul\0bel\x07", 8),
         "nul\xEF\xBF\xBD"
         "bel\xEF\xBF\xBD"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x92\xBE"},
        {"lone \xC3 end", "lone \xEF\xBF\xBD end"},
        {"overlong \xC0\xBC", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"surrogate \xED\xA0\x80", "surrogate \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& row : rows) EXPECT_EQ(markup_escaped(row.in), row.out) << row.in;
}

TEST(ReportInput, GroupsChangedUnitsAndEndsEachTimedPhaseAtTheNext) {
    const kovpreflight::ReportInput in = kovpreflight::read_report_input(document());
    ASSERT_EQ(in.changes.size(), 3u);
    EXPECT_EQ(in.changes[2].region, "the rest");
    EXPECT_EQ(in.changes[2].units, 3u);
    const std::vector<std::pair<uint32_t, uint32_t>> rest = {{base + 0x3000, base + 0x4FFF},
                                                             {base + 0x9000, base + 0x9FFF}};
    EXPECT_EQ(in.changes[2].ranges, rest);
    EXPECT_TRUE(in.changes[0].ranges.empty());
    // The phase no cut timed is left out, and the one before it ends where
    // the next timed one begins.
    ASSERT_EQ(in.phases.size(), 3u);
    EXPECT_EQ(in.phases[1].name, "erase");
    EXPECT_DOUBLE_EQ(in.phases[1].end_ms, 3.0);
    EXPECT_DOUBLE_EQ(in.phases[2].end_ms, 6.0);
}

TEST(ReportJunit, OneCasePerCheckAndAFailureForEachThatMovesTheVerdict) {
    const std::string xml = kovpreflight::junit_xml(document());
    EXPECT_EQ(count(xml, "<testsuite "), 1u);
    EXPECT_EQ(count(xml, "<testcase "), 5u);
    EXPECT_EQ(count(xml, "<failure "), 2u);
    EXPECT_EQ(count(xml, "<skipped "), 1u);
    EXPECT_NE(xml.find("<failure type=\"risky\" message=\"kept out\""), std::string::npos);
    EXPECT_NE(xml.find("<failure type=\"will-fail\" message=\"3 cuts brick the board\""),
              std::string::npos);
    EXPECT_NE(xml.find("tests=\"5\" failures=\"2\" errors=\"0\" skipped=\"1\""), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"verdict\" value=\"risky\"/>"), std::string::npos);
    EXPECT_NE(xml.find("<property name=\"image_sha256\" value=\"" + std::string(64, 'a')),
              std::string::npos);
    // The board's dot would make a level of the CI system's tree.
    EXPECT_NE(xml.find("classname=\"kovpreflight.demo_board\""), std::string::npos);
    EXPECT_EQ(xml.find("<img"), std::string::npos);
    EXPECT_NE(xml.find(markup_escaped(hostile_name)), std::string::npos);
}

class ReportHtml : public ::testing::Test {
  protected:
    // The board's flash all 11h; the image 22h; the dry run left the image
    // everywhere but unit 5, which it programmed and which holds 33h, and
    // the kept boot block.
    std::vector<uint8_t> before = std::vector<uint8_t>(flash_size, 0x11);
    std::vector<uint8_t> image = std::vector<uint8_t>(flash_size, 0x22);
    std::vector<uint8_t> after = [this] {
        std::vector<uint8_t> a = image;
        std::fill(a.begin() + 0x5000, a.begin() + 0x6000, 0x33);
        std::fill(a.begin() + 0xC000, a.end(), 0x11);
        return a;
    }();
    std::string page = kovpreflight::html_report(document(), {before, after, image});
};

TEST_F(ReportHtml, VerdictElementHoldsExactlyTheVerdict) {
    const std::regex verdict("<[^>]* id=\"verdict\"[^>]*>([^<]*)</");
    std::smatch found;
    ASSERT_TRUE(std::regex_search(page, found, verdict));
    EXPECT_EQ(found[1], "risky");
    EXPECT_EQ(count(page, "id=\"verdict\""), 1u);
}

TEST_F(ReportHtml, LoadsNothingAndEscapesTheInput) {
    // No tag that loads or runs anything, and no attribute that names a
    // resource; the hostile name stands as text.
    const std::regex tag("<[^>]*>");
    const std::regex loads("^</?(script|link|img|iframe|object|embed|image|use)\\b|\\s(src|href)=",
                           std::regex::icase);
    for (auto it = std::sregex_iterator(page.begin(), page.end(), tag);
         it != std::sregex_iterator(); ++it)
        EXPECT_FALSE(std::regex_search(it->str(), loads)) << it->str();
    for (const char* outside : {"url(", "@import", "http:", "https:", "<?xml"})
        EXPECT_EQ(page.find(outside), std::string::npos) << outside;
    EXPECT_NE(page.find(markup_escaped(hostile_name)), std::string::npos);
}

TEST_F(ReportHtml, DrawsBothMapsAndTheCutsOnTheTimeline) {
    EXPECT_EQ(count(page, "<svg"), 3u);
    // Before: the regions; after: what the run did, its units judged by
    // their bytes (unit 5 does not hold the image).
    EXPECT_EQ(count(page, "class=\"unit boot-block\""), 4u);
    EXPECT_EQ(count(page, "class=\"unit rest\""), 12u);
    EXPECT_EQ(count(page, "class=\"unit programmed\""), 11u);
    EXPECT_EQ(count(page, "class=\"unit failed\""), 1u);
    EXPECT_EQ(count(page, "class=\"unit reserved\""), 4u);
    EXPECT_EQ(count(page, "class=\"cut bricks\""), 3u);
    EXPECT_EQ(count(page, "class=\"cut starts\""), 2u);
    EXPECT_EQ(count(page, "class=\"brick-window\""), 2u);
    EXPECT_EQ(count(page, "kovsim --fault power-loss@"), 3u);
    EXPECT_NE(page.find("FFFF3000-FFFF4FFF, FFFF9000-FFFF9FFF"), std::string::npos);
}

}  // namespace
