// Two pieces of the preflight that whole runs show only in part: the window
// of exposure bounded from the cuts in time order, and the identity check's
// search, each against cases written from their rules.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kovpreflight/exposure.h"
#include "kovpreflight/identity_check.h"

namespace {

using kovpreflight::Cut;
using kovpreflight::Window;

struct WindowCase {
    const char* name;
    std::vector<std::pair<uint64_t, bool>> cuts;  // time, the board starts
    uint64_t run_us;
    std::vector<Window> windows;
};

const WindowCase window_cases[] = {
    {"every cut starts", {{10, true}, {20, true}, {30, true}}, 40, {}},
    {"no cut at all", {}, 40, {}},
    // From the last cut that starts before the stretch to the first after.
    {"one stretch inside the run",
     {{10, true}, {20, false}, {25, false}, {30, true}},
     40,
     {{10, 30, 2}}},
    // Nothing starts before: the run's start; nothing after: the run's end.
    {"a stretch from the start", {{5, false}, {12, true}}, 40, {{0, 12, 1}}},
    {"a stretch to the end", {{5, true}, {12, false}}, 40, {{5, 40, 1}}},
    {"two stretches",
     {{1, true}, {2, false}, {3, true}, {4, false}, {5, false}, {6, true}},
     9,
     {{1, 3, 1}, {3, 6, 2}}},
    {"every cut fails", {{3, false}, {7, false}}, 9, {{0, 9, 2}}},
};

class ExposureWindow : public testing::TestWithParam<WindowCase> {};

TEST_P(ExposureWindow, IsBoundedByTheStartingCutsAroundEachFailingStretch) {
    const WindowCase& c = GetParam();
    std::vector<Cut> cuts;
    for (const auto& [at, starts] : c.cuts) {
        Cut cut;
        cut.cut_us = at;
        cut.would_start = starts;
        cuts.push_back(cut);
    }
    const std::vector<Window> got = kovpreflight::failing_windows(cuts, c.run_us);
    ASSERT_EQ(got.size(), c.windows.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].from_us, c.windows[i].from_us) << c.name << " #" << i;
        EXPECT_EQ(got[i].to_us, c.windows[i].to_us) << c.name << " #" << i;
        EXPECT_EQ(got[i].failing, c.windows[i].failing) << c.name << " #" << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cuts, ExposureWindow, testing::ValuesIn(window_cases));

// A segment F000 with "_TG_", the identity and the digits at `at`.
std::vector<uint8_t> segment_with_tag(uint32_t at, const char* identity, const char* digits) {
    std::vector<uint8_t> f000(0x10000, 0xFF);
    std::memcpy(&f000[at], "_TG_", 4);
    std::memcpy(&f000[at + 4], identity, 4);
    std::memcpy(&f000[at + 9], digits, 3);
    return f000;
}

// An image with the identity at `at` and the digits five bytes after it.
std::vector<uint8_t> image_with(size_t size, uint32_t at, const char* identity,
                                const char* digits) {
    std::vector<uint8_t> image(size, 0xFF);
    std::memcpy(&image[at], identity, 4);
    std::memcpy(&image[at + 5], digits, 3);
    return image;
}

struct IdentityCase {
    const char* name;
    std::vector<uint8_t> f000;
    std::vector<uint8_t> image;
    kovpreflight::IdentityOutcome outcome;
    unsigned image_version;
};

const std::vector<IdentityCase>& identity_cases() {
    using O = kovpreflight::IdentityOutcome;
    static const std::vector<IdentityCase> cases = {
        {"the same version passes", segment_with_tag(0xF100, "KDMO", "101"),
         image_with(0x40000, 0x3F104, "KDMO", "101"), O::pass, 101},
        {"a newer version passes", segment_with_tag(0xF100, "KDMO", "101"),
         image_with(0x40000, 0x100, "KDMO", "102"), O::pass, 102},
        {"an older version is refused", segment_with_tag(0xF100, "KDMO", "101"),
         image_with(0x40000, 0x100, "KDMO", "099"), O::older, 99},
        // Only file offsets that are multiples of 4 are searched.
        {"an identity off the 4-byte grid is not found", segment_with_tag(0xF100, "KDMO", "101"),
         image_with(0x40000, 0x102, "KDMO", "101"), O::not_found, 0},
        // The first match counts, even an older one before a newer.
        {"the first match counts", segment_with_tag(0xF100, "KDMO", "101"),
         [] {
             std::vector<uint8_t> image = image_with(0x40000, 0x3F104, "KDMO", "105");
             std::memcpy(&image[0x200], "KDMO", 4);
             std::memcpy(&image[0x205], "100", 3);
             return image;
         }(),
         O::older, 100},
        // Digits that are no digits still count: a blank is 20h - 30h = F0h.
        {"a blank digit counts as 240", segment_with_tag(0xF100, "KDMO", "101"),
         image_with(0x40000, 0x100, "KDMO", " 00"), O::pass, 24000},
    };
    return cases;
}

class IdentitySearch : public testing::TestWithParam<IdentityCase> {};

TEST_P(IdentitySearch, FollowsTheIdentityBlocksFormat) {
    const IdentityCase& c = GetParam();
    const kovpreflight::IdentityFindings f = kovpreflight::find_identity(c.f000, c.image);
    EXPECT_EQ(kovpreflight::identity_outcome_name(f.outcome),
              std::string(kovpreflight::identity_outcome_name(c.outcome)))
        << c.name;
    if (c.outcome == kovpreflight::IdentityOutcome::pass ||
        c.outcome == kovpreflight::IdentityOutcome::older) {
        ASSERT_TRUE(f.image) << c.name;
        EXPECT_EQ(f.image->version, c.image_version) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, IdentitySearch, testing::ValuesIn(identity_cases()));

TEST(IdentitySearch, ATagInTheLastFourBytesLeavesTheBoardWithoutIdentity) {
    std::vector<uint8_t> f000(0x10000, 0xFF);
    std::memcpy(&f000[0xFFFC], "_TG_", 4);
    const auto f = kovpreflight::find_identity(f000, image_with(0x40000, 0x100, "KDMO", "101"));
    EXPECT_FALSE(f.board);
    EXPECT_EQ(f.outcome, kovpreflight::IdentityOutcome::no_tag);
}

}  // namespace
