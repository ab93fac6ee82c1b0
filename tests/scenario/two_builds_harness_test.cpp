// The comparison of two builds' runs: what counts as the same bus trace, and
// how a difference is told.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_comparison.h"
#include "support/images.h"
#include "support/scenario.h"
#include "support/trace_digest.h"

namespace {

using kovrom_test::TraceDigest;
using kovrom_test::TraceStretch;
using sim::CycleSpace;

// A bus cycle, or a note when `note` is set.
struct Cycle {
    CycleSpace space;
    bool write;
    uint32_t address;
    uint32_t value;
    // In bytes: the row with a 16-bit read passes 2.
    unsigned width = 1;
    const char* note = nullptr;
};

// Feeds the cycles in order to a fresh digest, so two calls share no state and their results can
// be compared directly. The addresses in `build_values` are those whose values may differ between
// builds.
std::vector<uint64_t> digest_of(const std::vector<Cycle>& cycles,
                                std::vector<TraceStretch> build_values = {}) {
    // The program's segment at 0800h, as the boards have it.
    TraceDigest digest({{0x8000, 0x18000}, std::move(build_values)});
    for (const Cycle& c : cycles) {
        // A set note wins: the entry's space, address, value and width are then not used.
        if (c.note)
            digest.note(0, c.note);
        else
            digest.cycle(0, c.space, c.write, c.address, c.value, c.width);
    }
    digest.finish();
    return digest.hashes();
}

constexpr auto io = CycleSpace::io;
constexpr auto mem = CycleSpace::memory;
const Cycle command{mem, true, 0xFFFF5555, 0xAA};
// The byte written here, 12h, is what a later read of the same address returns once programming
// has ended; the polls in the rows below finish on it.
const Cycle program{mem, true, 0xFFFC0000, 0x12};
Cycle toggle(uint8_t v) {
    return {mem, false, 0xFFFC0000, v};
}
// Bit 4 is the refresh toggle that delays watch, so 00h and 10h differ only in the moment of the
// read. 13h also changes bits 0 and 1, which the digest must not ignore.
Cycle refresh(uint8_t v) {
    return {io, false, 0x61, v};
}
const Cycle model_note{io, false, 0, 0, 1, "ROM writes enabled"};

// Each row gives two traces and says whether their digests must be equal. In the first, one poll
// reads 40h, 00h, 12h and the other 00h, 40h, 00h, 12h, 12h: the lengths and phases differ, but
// both end on the programmed byte. Without the final 12h, as in the second row, the digests must
// differ.
TEST(TwoBuildsHarness, TraceDigestKeepsTheCyclesAndNotTheTimeAWaitTook) {
    const struct {
        const char* what;
        std::vector<Cycle> a, b;
        bool same;
        // Empty unless a row names its own stretch. The end is exclusive: with F0525h to F0529h, a
        // difference at F0529h still counts.
        std::vector<TraceStretch> build_values = {};
    } cases[] = {
        {"a toggle-bit poll of another length and phase",
         {command, program, toggle(0x40), refresh(0x10), toggle(0x00), toggle(0x12), command},
         {command, program, toggle(0x00), refresh(0x00), toggle(0x40), refresh(0x10), toggle(0x00),
          toggle(0x12), toggle(0x12), command},
         true},
        {"a poll that never saw the data",
         {command, program, toggle(0x40), toggle(0x00), toggle(0x12), command},
         {command, program, toggle(0x40), toggle(0x00), command},
         false},
        {"another byte programmed",
         {command, program},
         {command, {mem, true, 0xFFFC0000, 0x13}},
         false},
        {"the same writes in another order", {command, program}, {program, command}, false},
        {"a 16-bit read in place of an 8-bit one",
         {{io, false, 0xCFC, 0x86}},
         {{io, false, 0xCFC, 0x86, 2}},
         false},
        {"port 61h's other bits still count", {refresh(0x10)}, {refresh(0x13)}, false},
        {"the program's own segment is left out",
         {command, {mem, false, 0x8080, 0x0C}, model_note, program},
         {command, model_note, {mem, true, 0x17FFF, 0x55}, program},
         true},
        {"memory outside it is kept",
         {command, {mem, true, 0x18000, 0x55}},
         {command, {mem, true, 0x18000, 0x54}},
         false},
        {"a model's note is kept", {command, model_note}, {command}, false},
        {"a build's own value is compared by its address",
         {{mem, true, 0xF0525, 0x8E}},
         {{mem, true, 0xF0525, 0x0E}},
         true,
         {{0xF0525, 0xF0529}}},
        {"... and only there",
         {{mem, true, 0xF0529, 0x8E}},
         {{mem, true, 0xF0529, 0x0E}},
         false,
         {{0xF0525, 0xF0529}}},
    };
    // Both traces of a row are digested with the same stretches, so only the cycles can make the
    // results differ.
    for (const auto& c : cases)
        EXPECT_EQ(digest_of(c.a, c.build_values) == digest_of(c.b, c.build_values), c.same)
            << c.what;
}

// First changes only what the comparison must overlook, then one thing in each compared area, and
// checks that each gets one entry, in the order console, screen, flash, report, drive.
TEST(TwoBuildsHarness, DifferencesNameTheirFirstPlace) {
    kovrom_test::ScenarioResult a;
    a.console = "\n\rROM Size : 00040000H";
    a.screen = {"ROM Size : 00040000H", ""};
    a.flash = kovrom_test::make_image(0x40000);
    a.report = {{"cmos", "0011"}, {"simulated_us", 5}, {"before-stop", "Erase flash part fail!"}};
    a.files = {{"SAVE.ROM", "abc"}};
    kovrom_test::ScenarioResult b = a;
    b.report["simulated_us"] = 9;       // build-dependent
    b.report["before-stop"] = nullptr;  // the .COM runner does not read it
    EXPECT_TRUE(kovrom_test::result_differences(a, b).empty());

    // Index 15 is the third digit of the size: two characters of line break and the 11 of "ROM
    // Size : " come before the digits. The length stays 22, so only the position tells the
    // difference.
    b.console[15] = '8';
    b.screen[0][4] = 'X';
    // Flipping a bit makes the byte differ whatever the image holds there. Two bytes are changed
    // to show that the flash gets one entry, with the lowest offset and a count.
    b.flash[0x21234] ^= 1;
    b.flash[0x30000] ^= 1;
    b.report["cmos"] = "0013";
    // The file is empty, so it must be reported for being there and not for its contents.
    b.files["LEFT.BIN"] = "";
    const std::vector<std::string> found = kovrom_test::result_differences(a, b);
    // Stops the test on a wrong count, since the checks below index all five entries.
    ASSERT_EQ(found.size(), 5u);
    EXPECT_NE(found[0].find("console: sizes 22 and 22, first difference at 15"), std::string::npos)
        << found[0];
    EXPECT_NE(found[1].find("screen line 0"), std::string::npos) << found[1];
    EXPECT_NE(found[2].find("first difference at 21234h (2 bytes differ)"), std::string::npos)
        << found[2];
    EXPECT_NE(found[3].find("report \"cmos\""), std::string::npos) << found[3];
    EXPECT_EQ(found[4], "drive: LEFT.BIN is left by KOVROM.COM only");

    EXPECT_EQ(kovrom_test::first_trace_difference({1, 2, 3}, {1, 2, 3}), std::nullopt);
    EXPECT_EQ(kovrom_test::first_trace_difference({1, 2, 3}, {1, 5, 3}), 1u);
    // When one trace is the beginning of the other, the difference is at the shorter one's length,
    // here 2.
    EXPECT_EQ(kovrom_test::first_trace_difference({1, 2, 3}, {1, 2}), 2u);
    // The difference is at cycle 2 and the listed lines start at cycle 1, so the second line of
    // the first list is the marked one. The other trace has only 2 cycles, 0 and 1, and its marked
    // place reads as the end of the trace.
    const std::string text = kovrom_test::trace_difference_text(
        2, 1, {"io  W 0070  8D", "mem W FFFF5555  AA"}, {"io  W 0070  8D"}, 3, 2);
    EXPECT_NE(text.find(">> 2  mem W FFFF5555  AA"), std::string::npos) << text;
    EXPECT_NE(text.find(">> 2  (trace ends)"), std::string::npos) << text;
}

}  // namespace

namespace {

// The switch itself: a scenario names the build that runs it.
TEST(TwoBuildsHarness, AScenarioRunsOnTheBuildItNames) {
    if (const std::string why = kovrom_test::com_build_unavailable(); !why.empty())
        GTEST_SKIP() << why;
    kovrom_test::Scenario s;
    s.words = {"/?"};
    s.trace = true;
    // Counts simulated machines through the `prepare` hook, which holds a reference to this local
    // and is carried by every run of `s` below.
    unsigned runs = 0;
    s.prepare = [&runs](sim::Pc&) { ++runs; };
    const kovrom_test::ScenarioResult host = kovrom_test::run_scenario(s);
    s.build = kovrom_test::Build::com;
    const kovrom_test::ScenarioResult com = kovrom_test::run_scenario(s);
    // Makes sure the equality that follows is not between two empty consoles.
    EXPECT_NE(com.console.find("Usage: KOVROM ROM_FILE"), std::string::npos);
    EXPECT_EQ(com.console, host.console);
    EXPECT_FALSE(com.trace.empty());
    s.build = kovrom_test::Build::both;
    const kovrom_test::ScenarioResult both = kovrom_test::run_scenario(s);
    EXPECT_EQ(both.console, host.console);
    EXPECT_EQ(both.trace, host.trace) << "the host build's result, with its trace";
    // One host run, one .COM run and two for `both`: 1 + 1 + 2. A `both` that ran a single build
    // would still pass the comparisons above, but would stop at 3 here.
    EXPECT_EQ(runs, 4u);
}

}  // namespace
