// The watchdog ends a loop that would never end, by simulated time or by
// machine steps.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/model_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;

namespace {

TEST(Watchdog, EndsAPollingLoopThatNeverSeesItsBit) {
    struct Case {
        uint64_t virtual_ns;
        uint64_t steps;
        const char* message_part;
    };
    const Case cases[] = {{50'000'000, 1'000'000'000, "simulated time"},
                          {1'000'000'000'000, 10'000, "machine steps"}};
    for (const Case& c : cases) {
        sim::Board board = sim::default_board();
        board.watchdog = {c.virtual_ns, c.steps};
        auto pc = make_pc(board);
        // Waits for timer 2's output (bit 5), which nothing ever starts.
        auto stop = stop_of([&] {
            while (!(pc->io_read(0x61, 1) & 0x20)) {
            }
        });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->end, sim::RunEnd::watchdog);
        EXPECT_NE(stop->message.find(c.message_part), std::string::npos) << stop->message;
    }
}
// The host's looks ride on the step count: one at every N-th step, the
// budget's stop where it was, and a look that throws stops the run there.
TEST(Watchdog, LooksEveryNthStepAndTheBudgetStaysAsIt) {
    struct Case {
        uint64_t budget, every;
    };
    const Case cases[] = {{1000, 10}, {1000, 7}, {1000, 1}, {1000, 1000}, {1000, 5000}, {10, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "budget " << c.budget << ", a look every " << c.every);
        sim::Watchdog watchdog({1'000'000'000'000, c.budget});
        std::vector<uint64_t> looked_at;
        watchdog.set_look(c.every, [&] { looked_at.push_back(watchdog.steps()); });
        uint64_t taken = 0;
        const auto stop = stop_of([&] {
            for (;;) {
                watchdog.step(0);
                ++taken;
            }
        });
        ASSERT_TRUE(stop);
        EXPECT_EQ(stop->end, sim::RunEnd::watchdog);
        EXPECT_EQ(taken, c.budget) << "the budget's steps, and the stop at the one after";
        std::vector<uint64_t> expected;
        for (uint64_t n = c.every; n <= c.budget; n += c.every) expected.push_back(n);
        EXPECT_EQ(looked_at, expected);
    }

    sim::Watchdog watchdog({1'000'000'000'000, 1000});
    watchdog.set_look(100, [&] {
        if (watchdog.steps() == 300) throw sim::RunStop{sim::RunEnd::power_loss, "cut"};
    });
    uint64_t taken = 0;
    const auto cut = stop_of([&] {
        for (;;) {
            watchdog.step(0);
            ++taken;
        }
    });
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->end, sim::RunEnd::power_loss);
    EXPECT_EQ(taken, 299u);
    // With the look taken away the count goes on to the budget's end.
    watchdog.set_look(0, {});
    const auto stop = stop_of([&] {
        for (;;) watchdog.step(0);
    });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::watchdog);
    EXPECT_EQ(watchdog.steps(), 1001u);
}

}  // namespace
