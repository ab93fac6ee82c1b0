// The W49V002 parts enter ID mode only 10 us after the autoselect command and
// leave it 10 us after the reset; until then they answer as before. The
// probe's wait after each counts refresh-toggle level changes, so how long it
// lasts depends on the toggle's phase when it starts. These parts answer the
// third probe, whose wait starts a fixed time after the second probe's wait
// ended on a level change: the one cycle between them, the read of the
// firmware's size code in shadow memory, is made slower run by run so that
// the wait starts in every part of the toggle period while the ID reads after
// it keep their speed.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "sim/board.h"
#include "support/scenario.h"
#include "support/trace_lines.h"

namespace {

// Port 61h bit 4 changes level every 15.085 us: a period is two levels.
constexpr double toggle_period_us = 2 * 15.085;
// The period in sixths: a wait too short from some phase fails in at least
// one of them.
constexpr int phase_bins = 6;

struct W49V002Board {
    const char* board;
    const char* id;  // device and maker, as the /I trace prints them
};
const W49V002Board w49v002_boards[] = {
    {"ich2", "32DA"},   // W49V002FA: DA/32
    {"ich3s", "B0DA"},  // W49V002A: DA/B0
};

// The ID that the first probe with the 5555h/2AAAh addressing read, from its
// /I trace line.
std::string first_5555_probe_id(const std::string& console) {
    const std::string line = "\r\n2AAA ";
    const size_t at = console.find(line);
    return at == std::string::npos ? "" : console.substr(at + line.size(), 4);
}

// When the waits after the autoselects at 5555h (the unlock addressing these
// parts decode) start: the first port 61h read after each 90h cycle, in us.
std::vector<double> settle_starts(const std::vector<std::string>& trace) {
    std::vector<double> starts;
    bool after_autoselect = false;
    for (const kovrom_test::TracedCycle& c : kovrom_test::traced_cycles(trace)) {
        if (c.space == sim::CycleSpace::memory && c.write && (c.address & 0x7FFF) == 0x5555 &&
            c.value == 0x90) {
            after_autoselect = true;
        } else if (after_autoselect && c.space == sim::CycleSpace::io && c.address == 0x61) {
            starts.push_back(static_cast<double>(c.at_ns) / 1000);
            after_autoselect = false;
        }
    }
    return starts;
}

TEST(IdModeSettle, W49V002PartsAreIdentifiedFromEveryPhaseOfTheToggle) {
    for (const W49V002Board& b : w49v002_boards) {
        std::set<int> phases;
        // One period in steps of about 1 us.
        for (uint32_t memory_ns = 60; memory_ns <= 60 + 31'000; memory_ns += 1'000) {
            kovrom_test::Scenario s;
            s.board_profile = sim::load_board(b.board);
            s.board_profile->timings.memory_ns = memory_ns;
            s.words = {"/I"};
            s.trace = true;
            const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
            EXPECT_EQ(first_5555_probe_id(r.console), b.id)
                << b.board << " with " << memory_ns << " ns memory cycles";
            for (double us : settle_starts(r.trace)) {
                const double into = us - toggle_period_us * static_cast<int>(us / toggle_period_us);
                phases.insert(static_cast<int>(into / toggle_period_us * phase_bins));
            }
        }
        EXPECT_EQ(phases.size(), static_cast<size_t>(phase_bins))
            << b.board << ": the waits did not start in every part of the toggle period";
    }
}

}  // namespace
