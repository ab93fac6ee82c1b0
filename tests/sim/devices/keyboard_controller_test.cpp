// The keyboard controller: input buffer timing, the output port with the
// A20 gate, and the reset pulse.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "support/model_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;
using sim_test::wait_kbc_ready;

namespace {

// The gate-opening sequence, with or without the waits between its bytes.
void write_output_port(sim::Pc& pc, uint8_t value, bool wait) {
    if (wait) wait_kbc_ready(pc);
    pc.io_write(0x64, 0xD1, 1);
    if (wait) wait_kbc_ready(pc);
    pc.io_write(0x80, value, 1);
    pc.io_write(0x60, value, 1);
    if (wait) wait_kbc_ready(pc);
    pc.io_write(0x64, 0xFF, 1);
    if (wait) wait_kbc_ready(pc);
}

TEST(KeyboardController, InputBufferFullClearsAfterItsBusyTime) {
    sim::Board board = sim::default_board();
    board.kbc_busy_ns = 30'000;
    auto pc = make_pc(board);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x02, 0);
    pc->io_write(0x64, 0xFF, 1);
    const uint64_t written = pc->clock().now_ns();
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x0A, 0x0A) << "input full, command flag";
    wait_kbc_ready(*pc);
    EXPECT_GE(pc->clock().now_ns() - written, 30'000u);
    EXPECT_LE(pc->clock().now_ns() - written, 30'000u + board.timings.io_ns);
    pc->io_write(0x60, 0x00, 1);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x0A, 0x02) << "input full, data flag";
}

TEST(KeyboardController, OutputPortWriteSetsTheA20Gate) {
    struct Case {
        bool start_open;
        uint8_t value;
        bool wait;
        bool a20_after;
    };
    const Case cases[] = {
        {false, 0xDF, true, true},    // the usual gate-opening sequence
        {true, 0xDD, true, false},    // bit 1 clear closes it again
        {false, 0xDF, false, false},  // no waits: the data byte overwrote D1
    };
    for (const Case& c : cases) {
        sim::Board board = sim::default_board();
        board.a20_open = c.start_open;
        auto pc = make_pc(board);
        EXPECT_EQ(pc->a20_open(), c.start_open);
        auto stop = stop_of([&] { write_output_port(*pc, c.value, c.wait); });
        ASSERT_FALSE(stop) << stop->message;
        wait_kbc_ready(*pc);
        EXPECT_EQ(pc->a20_open(), c.a20_after) << std::hex << int(c.value) << " wait " << c.wait;
        EXPECT_EQ(pc->end_state().a20, c.a20_after);
    }
    // A command in place of the data byte ends the wait for it: the byte
    // after it is for the keyboard, not the output port.
    auto pc = make_pc();
    for (const auto& [port, byte] : {std::pair{0x64, 0xD1}, {0x64, 0xFF}, {0x60, 0xDF}}) {
        wait_kbc_ready(*pc);
        pc->io_write(static_cast<uint16_t>(port), static_cast<uint8_t>(byte), 1);
    }
    wait_kbc_ready(*pc);
    EXPECT_FALSE(pc->a20_open());
}

TEST(KeyboardController, ReadOutputPortCommandAnswersAtPort60) {
    auto pc = make_pc();
    write_output_port(*pc, 0xDF, true);
    pc->io_write(0x64, 0xD0, 1);
    wait_kbc_ready(*pc);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x01, 0x01);
    EXPECT_EQ(pc->io_read(0x60, 1), 0xDF);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x01, 0x00);
}

TEST(KeyboardController, PulsesOfTheResetLineResetTheMachine) {
    struct Case {
        const char* what;
        std::function<void(sim::Pc&)> step;
        bool resets;
    };
    const Case cases[] = {
        {"FE pulses the reset line", [](sim::Pc& pc) { pc.io_write(0x64, 0xFE, 1); }, true},
        {"F0 pulses it too", [](sim::Pc& pc) { pc.io_write(0x64, 0xF0, 1); }, true},
        {"FF pulses nothing", [](sim::Pc& pc) { pc.io_write(0x64, 0xFF, 1); }, false},
        {"output port with bit 0 clear", [](sim::Pc& pc) { write_output_port(pc, 0xDE, true); },
         true},
    };
    for (const Case& c : cases) {
        auto pc = make_pc();
        auto stop = stop_of([&] {
            c.step(*pc);
            // The controller acts once it has taken the byte, even if the
            // program only spins.
            for (int i = 0; i < 100; ++i) pc->io_read(0x80, 1);
        });
        EXPECT_EQ(stop.has_value(), c.resets) << c.what;
        EXPECT_EQ(pc->end_state().reset_requested, c.resets) << c.what;
        if (stop) {
            EXPECT_EQ(stop->end, sim::RunEnd::reset) << c.what;
        }
    }
}

TEST(KeyboardController, ResetPulseThenHaltEndsAsResetNotAsAHang) {
    auto pc = make_pc();
    pc->set_interrupts_enabled(false);
    auto stop = stop_of([&] {
        pc->io_write(0x64, 0xFE, 1);
        pc->halt();
    });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::reset);
}

// A controller that takes no byte: bit 1 reads full from power-on, the
// gate sequence leaves A20 as it was, and the reset pulse is lost.
TEST(KeyboardController, AStuckControllerNeverTakesAByte) {
    sim::Board board = sim::default_board();
    board.faults = {"kbc-stuck"};
    auto pc = make_pc(board);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x02, 0x02);
    write_output_port(*pc, 0xDF, false);
    pc->spend(1'000'000'000);
    EXPECT_EQ(pc->io_read(0x64, 1) & 0x02, 0x02);
    EXPECT_FALSE(pc->a20_open());
    EXPECT_FALSE(pc->end_state().reset_requested);
    EXPECT_FALSE(stop_of([&] {
        pc->io_write(0x64, 0xFE, 1);
        pc->spend(1'000'000'000);
    }));
    // The machine still knows it was asked: the report tells the lost reset.
    EXPECT_TRUE(pc->end_state().reset_requested);
}

// Only a reset that was asked for counts: an output-port value with bit 0
// clear is a reset only right after D1, a lost one as much as a taken one.
TEST(KeyboardController, AStuckControllerStillSeesWhatWasAskedOfIt) {
    const struct {
        const char* what;
        std::vector<std::pair<uint16_t, uint8_t>> writes;
        bool asked;
    } cases[] = {
        {"D1 then DE", {{0x64, 0xD1}, {0x60, 0xDE}}, true},
        {"D1 then DF", {{0x64, 0xD1}, {0x60, 0xDF}}, false},
        {"DE with no D1 before it", {{0x60, 0xDE}}, false},
        {"D1, another command, then DE", {{0x64, 0xD1}, {0x64, 0xFF}, {0x60, 0xDE}}, false},
        {"FC pulses bit 1 and the reset line", {{0x64, 0xFC}}, true},
        {"FD pulses bit 1 only", {{0x64, 0xFD}}, false},
        {"FE written to the data port", {{0x60, 0xFE}}, false},
    };
    for (const auto& c : cases) {
        sim::Board board = sim::default_board();
        board.faults = {"kbc-stuck"};
        auto pc = make_pc(board);
        for (const auto& [port, byte] : c.writes) pc->io_write(port, byte, 1);
        EXPECT_EQ(pc->end_state().reset_requested, c.asked) << c.what;
    }
}

}  // namespace
