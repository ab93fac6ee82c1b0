// A session: the board as the setup changes it, the run, and its report.
#include <gtest/gtest.h>

#include <filesystem>

#include "sim/session.h"

namespace {

TEST(FlashSession, PartOverrideAndFaultsReachTheRunAndItsReport) {
    sim::SessionSetup setup;
    setup.drive = std::filesystem::temp_directory_path();
    setup.part = "AM29F040";
    setup.faults = {"power-loss@3"};
    const sim::SessionResult result = sim::run_session(setup, [](sim::Pc& pc) {
        sim::RunOutcome outcome;
        try {
            for (int i = 0; i < 5; ++i) pc.io_read(0x61, 1);
        } catch (const sim::RunStop& stop) {
            outcome.end = stop.end;
            outcome.message = stop.message;
        }
        return outcome;
    });
    EXPECT_EQ(result.report["end"], "power-loss");
    EXPECT_EQ(result.report["flash_part"], "AM29F040");
    EXPECT_EQ(result.report["bus_cycles"], 3);
    EXPECT_EQ(result.flash.size(), 512u * 1024);

    setup.faults = {"power-loss"};
    EXPECT_THROW(sim::run_session(setup, [](sim::Pc&) { return sim::RunOutcome{}; }),
                 sim::SessionError);
    setup.faults.clear();
    setup.part = "NO-SUCH-PART";
    EXPECT_THROW(sim::run_session(setup, [](sim::Pc&) { return sim::RunOutcome{}; }),
                 sim::BoardError);
}
}  // namespace
