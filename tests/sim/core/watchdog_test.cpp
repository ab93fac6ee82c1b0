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
}  // namespace
