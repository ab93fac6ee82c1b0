// Placing the transfer window: which candidates the probe offers the
// service, with which pattern, and where the window ends up.
#include <gtest/gtest.h>

#include <string>

#include "service_runs.h"

namespace {

using namespace service_runs;
using kovrom_test::run_scenario;

// The buffer checks of a run as (pattern, count) runs, in order.
std::vector<std::pair<uint32_t, size_t>> pattern_runs(const kovrom_test::ScenarioResult& r) {
    std::vector<std::pair<uint32_t, size_t>> runs;
    for (const Call& call : calls_of(r, 4)) {
        if (runs.empty() || runs.back().first != call.edi) runs.push_back({call.edi, 0});
        ++runs.back().second;
    }
    return runs;
}

TEST(ServiceProbe, OffersCandidatesAndRestartsAsTheServiceAnswers) {
    using Runs = std::vector<std::pair<uint32_t, size_t>>;
    const struct {
        const char* fault;  // nullptr: the service accepts the buffer's start
        Runs runs;
        bool placed;
    } cases[] = {
        {nullptr, {{0x5555, 1}, {0xAAAA, 1}}, true},
        // 0xAAAA only from 100h: the 0x5555 pass starts again there.
        {"check-buffer-aaaa@0x100", {{0x5555, 1}, {0xAAAA, 0x101}, {0x5555, 1}, {0xAAAA, 1}}, true},
        // The last restart that the probe makes.
        {"check-buffer-aaaa@0xFFD", {{0x5555, 1}, {0xAAAA, 0xFFE}, {0x5555, 1}, {0xAAAA, 1}}, true},
        {"check-buffer-aaaa@0xFFE", {{0x5555, 1}, {0xAAAA, 0xFFF}}, false},
        {"check-buffer@0x1000", {{0x5555, 0x1000}}, false},
    };
    for (const auto& c : cases) {
        const std::string what = c.fault ? c.fault : "no fault";
        const sim::Board board = c.fault ? board_with("via686_service_area_256k", {c.fault})
                                         : board_with("via686_service_area_256k");
        auto s = update(board);
        auto r = run_scenario(s);
        EXPECT_EQ(pattern_runs(r), c.runs) << what;
        const bool failed =
            r.console.find("Can't allocate a buffer at sequence physical memory!") !=
            std::string::npos;
        EXPECT_EQ(failed, !c.placed) << what << "\n" << message_of(r);
        EXPECT_EQ(closed(r), c.placed) << what << ": a failed probe makes no closing call";
        if (c.placed) {
            // Every transfer goes through the placed window, so the image
            // arrives whole wherever it lies.
            EXPECT_NE(r.console.find("Flash Complete ....."), std::string::npos) << what;
            EXPECT_TRUE(
                kovrom_test::same_bytes(s.files.at("BIOS.ROM"), kovrom_test::as_string(r.flash)))
                << what;
        }
    }
}

}  // namespace
