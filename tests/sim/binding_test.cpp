// The machine binding: the run state seen in simulated memory, offsets in
// the data segment, and a whole run ending through DOS.
#include <gtest/gtest.h>

#include <stdexcept>

#include "kovrom/driver/run_state.h"
#include "kovrom/machine.h"
#include "machine_fixture.h"
#include "simlink/binding.h"
#include "simlink/current_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;

namespace {

// Subtracting the start of kovrom::run from p gives a member's distance inside the run state, so p
// must point into that object.
uint16_t offset_in_run(const void* p) {
    return static_cast<uint16_t>(static_cast<const uint8_t*>(p) -
                                 reinterpret_cast<const uint8_t*>(&kovrom::run));
}

TEST(Binding, RunEndsThroughDosAndLeavesTheRunStateInTheDataSegment) {
    auto pc = make_pc();
    const sim::RunOutcome outcome = simlink::run_utility(*pc);
    EXPECT_EQ(outcome.end, sim::RunEnd::exit) << outcome.message;
    EXPECT_FALSE(pc->dos().console_bytes().empty()) << "the usage text was printed";

    // The program's data and simulated memory are the same bytes.
    const uint16_t segment = pc->program_segment();
    // The run state starts at run_state_offset in the segment, so a member's simulated offset is
    // that base plus its distance within the object.
    const uint16_t flags = simlink::run_state_offset + offset_in_run(&kovrom::run.option_flags);
    // Only one byte is read, so the flags are masked to their low byte, which comes first in
    // little-endian order.
    EXPECT_EQ(pc->far_read8(segment, flags), kovrom::run.option_flags & 0xFF);
    const uint16_t buffer =
        simlink::run_state_offset + offset_in_run(&kovrom::run.transfer.transfer_buffer[100]);
    // This write goes the other way, from simulated memory into the C++ object, which a mere copy
    // of the run state would not pass.
    pc->far_write8(segment, buffer, 0xA5);
    EXPECT_EQ(kovrom::run.transfer.transfer_buffer[100], 0xA5);
}

TEST(Binding, DataOffsetsCoverTheRunStateOnly) {
    auto pc = make_pc();
    kovrom::reset_run_state();
    // No run takes place here, so the test maps the run state itself, over exactly
    // sizeof(RunState) bytes.
    pc->map_program_data(simlink::run_state_offset,
                         {reinterpret_cast<uint8_t*>(&kovrom::run), sizeof(kovrom::RunState)});
    // The machine functions take no Pc argument, so the guard must be in place before they are
    // called.
    simlink::CurrentPcGuard guard(*pc);
    EXPECT_EQ(kovrom::machine::data_segment(), 0x0800);
    EXPECT_EQ(kovrom::machine::data_offset(&kovrom::run.transfer.transfer_buffer),
              simlink::run_state_offset + offset_in_run(&kovrom::run.transfer.transfer_buffer));
    int local = 0;
    // A host local lies outside the mapped bytes, so asking for its offset must stop with a fault.
    auto stop = stop_of([&] { kovrom::machine::data_offset(&local); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::fault);
}

// With no guard in this test there is no current Pc, and the call throws logic_error instead of
// producing a RunEnd.
TEST(Binding, MachineCallsOutsideARunAreRefused) {
    EXPECT_THROW(kovrom::machine::in8(0x61), std::logic_error);
}

}  // namespace
