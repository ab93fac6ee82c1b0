// Which ends count as a success under --fail-on-error, for the ends a command
// line cannot easily bring about (Ctrl-C, a reset before any verification).
#include <gtest/gtest.h>

#include "exit_status.h"

namespace {

// Leaves reached at its default, so a row that needs a particular value sets it on the returned
// object.
sim::RunOutcome outcome(sim::RunEnd end, const char* kind, std::string message = {}) {
    sim::RunOutcome o;
    o.end = end;
    o.end_kind = kind;
    o.message = std::move(message);
    return o;
}

// The gate only ever turns a 0 into a 1: a fault keeps 5 and a missing key keeps 4 in both
// columns. An exit of kind "none" passes the gate with an empty message but fails once the message
// tells of Ctrl-C.
TEST(FailOnError, OnlyReportedSuccessKeepsStatusZero) {
    // Both resets have the kind "none", so reached alone decides between gated 0 and gated 1.
    sim::RunOutcome verified = outcome(sim::RunEnd::reset, "none");
    verified.reached = "verified-update";
    sim::RunOutcome unverified = outcome(sim::RunEnd::reset, "none");
    unverified.reached = "none";
    const struct {
        sim::RunOutcome outcome;
        int plain, gated;
    } cases[] = {
        {outcome(sim::RunEnd::exit, "success"), 0, 0},
        {outcome(sim::RunEnd::exit, "none"), 0, 0},
        {outcome(sim::RunEnd::exit, "error"), 0, 1},
        {outcome(sim::RunEnd::exit, "usage"), 0, 1},
        {outcome(sim::RunEnd::exit, "cancelled"), 0, 1},
        {outcome(sim::RunEnd::exit, "none", "the program was ended by Ctrl-C"), 0, 1},
        {verified, 0, 0},
        {unverified, 0, 1},
        {outcome(sim::RunEnd::reset, "none"), 0, 1},
        {outcome(sim::RunEnd::fault, "none", "stuck"), 5, 5},
        {outcome(sim::RunEnd::no_key, "none", "no key"), 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kovsim::exit_status_for(c.outcome, false), c.plain) << c.outcome.end_kind;
        EXPECT_EQ(kovsim::exit_status_for(c.outcome, true), c.gated)
            << c.outcome.end_kind << " " << c.outcome.message;
    }
}

}  // namespace
