// --realtime: its factor on the command line, and when the host's clock is
// due to reach a simulated time.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "realtime_pace.h"

namespace {

TEST(RealtimeArguments, TheFactorJoinsTheOptionOrOneStandsForIt) {
    using Words = std::vector<std::string>;
    struct Case {
        Words given, taken;
    };
    const Case cases[] = {
        {{"--realtime", "10", "--", "DEMO.ROM"}, {"--realtime=10", "--", "DEMO.ROM"}},
        {{"--realtime", "--", "DEMO.ROM"}, {"--realtime=1", "--", "DEMO.ROM"}},
        {{"--realtime"}, {"--realtime=1"}},
        {{"--realtime", "0.5"}, {"--realtime=0.5"}},
        {{"--realtime=3", "X"}, {"--realtime=3", "X"}},
        // A word that is no number is the utility's; a number refused as a
        // factor is still the option's, for the refusal to name it.
        {{"--realtime", "DEMO.ROM"}, {"--realtime=1", "DEMO.ROM"}},
        {{"--realtime", "-2"}, {"--realtime=-2"}},
        {{"--realtime", "--board", "x"}, {"--realtime=1", "--board", "x"}},
        // After "--" the words are the utility's, whatever they are.
        {{"--", "--realtime", "10"}, {"--", "--realtime", "10"}},
        {{"--board", "x"}, {"--board", "x"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kovsim::with_realtime_factor(c.given), c.taken)
            << testing::PrintToString(c.given);
}

TEST(RealtimeArguments, FactorsAbove0AreTaken) {
    struct Case {
        const char* text;
        std::optional<double> factor;
    };
    const Case cases[] = {
        {"1", 1.0},
        {"10", 10.0},
        {"0.25", 0.25},
        {"1e2", 100.0},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"2x", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"fast", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kovsim::realtime_factor(c.text), c.factor) << c.text;
}

TEST(RealtimePace, SimulatedTimeOverTheFactorFromTheLastStart) {
    using namespace std::chrono;
    const steady_clock::time_point start{seconds(100)};
    struct Case {
        double factor;
        uint64_t started_at_ns, simulated_ns;
        nanoseconds after_start;
    };
    const Case cases[] = {
        {1, 0, 5'930'000'000, milliseconds(5930)},
        {10, 0, 5'930'000'000, milliseconds(593)},
        {0.5, 1'000'000, 3'000'000, milliseconds(4)},
        {2, 7'000'000'000, 7'000'000'000, nanoseconds(0)},
    };
    for (const Case& c : cases) {
        kovsim::RealtimePace pace(c.factor);
        pace.restart(c.started_at_ns, start);
        const nanoseconds due = pace.due(c.simulated_ns) - start;
        EXPECT_NEAR(static_cast<double>(due.count()), static_cast<double>(c.after_start.count()),
                    2.0)
            << "factor " << c.factor << ", " << c.simulated_ns << " ns simulated";
    }
}

}  // namespace
