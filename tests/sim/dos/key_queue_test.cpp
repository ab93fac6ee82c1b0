// The simulated DOS's key queue.
#include <gtest/gtest.h>

#include <string>

#include "sim/core/run_end.h"
#include "sim/dos/key_queue.h"

namespace {

// Feeds a fixed string to the queue and checks that keys come out in order and that reading past
// the last one stops the run with its own end code.
TEST(DosKeyQueue, KeysInOrderThenStop) {
    sim::KeyQueue keys(
        std::string("\x1b"
                    "y\r",
                    3));
    EXPECT_EQ(keys.read_key(), 0x1B);
    EXPECT_EQ(keys.read_key(), 'y');
    EXPECT_EQ(keys.read_key(), '\r');
    EXPECT_EQ(keys.keys_left(), 0u);
    try {
        keys.read_key();
        FAIL() << "no stop";
    } catch (const sim::RunStop& stop) {
        EXPECT_EQ(stop.end, sim::RunEnd::no_key);
    }
}
}  // namespace
