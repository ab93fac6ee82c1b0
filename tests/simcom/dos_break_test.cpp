// Ctrl-C and Ctrl-Break as the DOS of the emulated 386 treats them: small
// programs that print through DOS with or without handlers of their own,
// and keys in the buffer or pressed while they run.
#include <gtest/gtest.h>

#include <vector>

#include "com_program.h"

namespace {

using simcom_test::run_program;
using simcom_test::test_program;

struct Case {
    const char* program;
    std::string keys;                    // in the buffer from the start
    std::vector<sim::TypedKey> pressed;  // during the run
    std::string console;
    uint8_t return_code;
    const char* ended_by;  // "Ctrl-C", "Ctrl-Break", or "" when the program ended itself
    std::vector<uint8_t> vectors_into_program = {};
};

sim::TypedKey ctrl_c_at(uint64_t cycle) {
    return {cycle, 0, false, 0x03};
}
sim::TypedKey ctrl_break_at(uint64_t cycle) {
    return {cycle, 0, true, 0};
}
sim::TypedKey ctrl_break_after_output(uint64_t bytes) {
    return {0, bytes, true, 0};
}

const Case cases[] = {
    {"break_default_ends", "", {}, "ab", 7, ""},
    {"break_default_ends", "x", {}, "ab", 7, ""},
    {"break_default_ends", "\x03", {}, "^C\r\n", 0, "Ctrl-C"},
    {"break_default_ends", "", {ctrl_break_at(0)}, "^C\r\n", 0, "Ctrl-Break"},
    // Each break makes DOS print again; both are sensed before the first byte.
    {"break_handler_restarts", "\x03\x03", {}, "^C\r\n^C\r\nab", 2, ""},
    {"break_vector_stored", "\x03", {}, "^C\r\nab", 1, ""},
    // Pressed after the handler is in place; DOS does not put INT 1Bh back.
    {"ctrl_break_handler", "", {ctrl_break_after_output(1)}, "ab", 1, "", {0x1B}},
    // Pressed before the CLI, or while interrupts are disabled: held until STI.
    {"keys_wait_for_sti", "", {ctrl_c_at(0)}, "^C\r\n", 0, "Ctrl-C"},
    {"keys_wait_for_sti", "", {ctrl_c_at(3)}, "a^C\r\n", 0, "Ctrl-C"},
    // AH=30h is no console call: only BREAK on makes it look.
    {"break_setting", "", {}, "", 1, ""},
    {"break_setting", "\x03", {}, "^C\r\n", 0, "Ctrl-C"},
};

TEST(EmulatedDosBreak, EachProgramEndsAsDosHasIt) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " with keys " + testing::PrintToString(c.keys));
        sim::SessionSetup setup;
        setup.keys = c.keys;
        setup.pressed_keys = c.pressed;
        const auto run = run_program(test_program(c.program), setup);
        const sim::SessionResult& r = run.result;
        EXPECT_EQ(r.outcome.end, sim::RunEnd::exit) << r.outcome.message;
        EXPECT_EQ(r.outcome.message,
                  *c.ended_by ? std::string("the program was ended by ") + c.ended_by : "");
        EXPECT_EQ(r.console, c.console);
        EXPECT_EQ(r.outcome.return_code, c.return_code);
        EXPECT_EQ(r.machine.vectors_into_program, c.vectors_into_program);
        EXPECT_EQ(run.counts.undecoded_blocks, 0u);
    }
}

}  // namespace
