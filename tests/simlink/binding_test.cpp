// The machine binding: the run state seen in simulated memory, offsets in
// the data segment, and a whole run ending through DOS.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "sim/devices/cmos.h"
#include "simlink/binding.h"
#include "simlink/current_pc.h"
#include "support/model_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;

namespace {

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
    const uint16_t flags = simlink::run_state_offset + offset_in_run(&kovrom::run.option_flags);
    EXPECT_EQ(pc->far_read8(segment, flags), kovrom::run.option_flags & 0xFF);
    const uint16_t buffer =
        simlink::run_state_offset + offset_in_run(&kovrom::run.transfer.transfer_buffer[100]);
    pc->far_write8(segment, buffer, 0xA5);
    EXPECT_EQ(kovrom::run.transfer.transfer_buffer[100], 0xA5);
}

TEST(Binding, DataOffsetsCoverTheRunStateOnly) {
    auto pc = make_pc();
    simlink::map_fresh_run_state(*pc);
    simlink::CurrentPcGuard guard(*pc);
    EXPECT_EQ(kovrom::machine::data_segment(), 0x0800);
    EXPECT_EQ(kovrom::machine::data_offset(&kovrom::run.transfer.transfer_buffer),
              simlink::run_state_offset + offset_in_run(&kovrom::run.transfer.transfer_buffer));
    int local = 0;
    auto stop = stop_of([&] { kovrom::machine::data_offset(&local); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::fault);
}

// A firmware that claims writes to port B2h and answers in EAX and ESI.
class AnsweringService : public sim::FlashService {
  public:
    bool port_write(sim::ServiceMemory&, sim::ServiceRegisters& r) override {
        if ((r.edx & 0xFFFF) != 0xB2) return false;
        seen = r;
        r.eax = 0x00000000;
        r.esi += 0x10;
        return true;
    }
    sim::ServiceRegisters seen;
};

TEST(Binding, ServicePortWriteReachesTheFirmwareOrThePort) {
    auto pc = make_pc();
    AnsweringService service;
    pc->set_flash_service(&service);
    std::ostringstream trace;
    pc->trace().set_sink(&trace);
    simlink::CurrentPcGuard guard(*pc);
    kovrom::machine::ServiceRegisters r{0x1234ABCD, 2, 3, 0x00B2, 0x4000, 6};
    const uint64_t before = pc->clock().now_ns();
    kovrom::machine::service_port_write(&r);
    // The claimed write is still the program's bus cycle.
    EXPECT_NE(trace.str().find("io  W 00B2  ABCD"), std::string::npos) << trace.str();
    EXPECT_GT(pc->clock().now_ns(), before);
    EXPECT_EQ(service.seen.eax, 0x1234ABCDu);
    EXPECT_EQ(service.seen.edi, 6u);
    EXPECT_EQ(r.eax, 0u);
    EXPECT_EQ(r.esi, 0x4010u);
    EXPECT_EQ(r.ebx, 2u);

    // Not claimed: a plain 16-bit write of AX to DX (70h gets 8Eh, 71h gets 5Ah).
    kovrom::machine::ServiceRegisters cmos{0xFFFF5A8E, 0, 0, 0x0070, 0, 0};
    kovrom::machine::service_port_write(&cmos);
    EXPECT_TRUE(pc->nmi_masked());
    EXPECT_EQ(pc->cmos().bytes()[0x0E], 0x5A);
}

// However the program loops, every turn costs machine steps, so the watchdog
// ends a loop that would never end on its own.
TEST(Binding, LoopsOnAnyMachineCallMeetTheWatchdog) {
    namespace m = kovrom::machine;
    struct Case {
        const char* call;
        std::function<void()> once;
    };
    const Case cases[] = {
        {"psp_read8", [] { m::psp_read8(0x80); }},
        {"claimed service_port_write",
         [] {
             m::ServiceRegisters r{0, 0, 0, 0x00B2, 0, 0};
             m::service_port_write(&r);
         }},
        {"in8", [] { m::in8(0x61); }},
        {"dos_oem_number", [] { m::dos_oem_number(); }},
        {"dos_get_vector", [] { m::dos_get_vector(0x23); }},
        {"read_msw", [] { m::read_msw(); }},
    };
    for (const Case& c : cases) {
        sim::Board board = sim::default_board();
        board.watchdog.steps = 1000;
        auto pc = make_pc(board);
        AnsweringService service;
        pc->set_flash_service(&service);
        simlink::CurrentPcGuard guard(*pc);
        auto stop = stop_of([&] {
            for (int i = 0; i < 100'000; ++i) c.once();
        });
        ASSERT_TRUE(stop) << c.call << " never met the watchdog";
        EXPECT_EQ(stop->end, sim::RunEnd::watchdog) << c.call;
    }
}

// Block copies use 32-bit offsets under 64 KiB real-mode limits: one that
// ends at the segment's last byte is fine, one byte further faults.
TEST(Binding, FarBlockCopiesPastTheSegmentEndFault) {
    namespace m = kovrom::machine;
    auto pc = make_pc();
    simlink::CurrentPcGuard guard(*pc);
    constexpr uint16_t segment = 0x2000;
    uint8_t bytes[64];
    for (unsigned i = 0; i < sizeof bytes; ++i) bytes[i] = static_cast<uint8_t>(0x40 + i);
    m::far_write_block(segment, 0xFFC0, bytes, sizeof bytes);
    uint8_t back[64] = {};
    m::far_read_block(segment, 0xFFC0, back, sizeof back);
    EXPECT_EQ(std::memcmp(bytes, back, sizeof bytes), 0);

    const uint8_t low_byte = pc->peek(segment * 16);
    auto write = stop_of([&] { m::far_write_block(segment, 0xFFC1, bytes, sizeof bytes); });
    ASSERT_TRUE(write) << "a write past the segment wrapped";
    EXPECT_EQ(write->end, sim::RunEnd::fault);
    EXPECT_EQ(pc->peek(segment * 16), low_byte) << "the write reached the segment's start";
    auto read = stop_of([&] { m::far_read_block(segment, 0xFFC1, back, sizeof back); });
    ASSERT_TRUE(read) << "a read past the segment wrapped";
    EXPECT_EQ(read->end, sim::RunEnd::fault);
}

// The host build's break handler is the IRET its machine layer puts in the
// program's segment: DOS prints "^C" and makes the call again. A vector that
// points at anything else has no code of the host build behind it.
TEST(Binding, BreakHandlerMakesDosMakeTheCallAgain) {
    namespace m = kovrom::machine;
    auto pc = make_pc();
    simlink::CurrentPcGuard guard(*pc);
    const uint32_t handler = m::break_handler();
    EXPECT_EQ(handler >> 16, pc->program_segment());
    m::dos_set_vector(0x23, handler);
    EXPECT_EQ(m::dos_get_vector(0x23), handler);
    pc->dos().press(sim::TypedKey{pc->bus_cycles(), 0, false, 0x03});
    m::dos_print_char('x');
    EXPECT_EQ(pc->dos().console_bytes(), "^C\r\nx");

    m::dos_set_vector(0x23, handler + 1);
    pc->dos().press(sim::TypedKey{pc->bus_cycles(), 0, false, 0x03});
    auto stop = stop_of([&] { m::dos_print_char('y'); });
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->end, sim::RunEnd::fault);
    EXPECT_NE(stop->message.find("INT 23h points at 0800:0101"), std::string::npos)
        << stop->message;
}

// A key pressed while interrupts are enabled is in the buffer before they
// are disabled; one pressed once they are disabled reaches it only when they
// are enabled again. Either is a break at the next console call then.
TEST(Binding, KeysReachTheBufferOnlyWhileInterruptsAreEnabled) {
    namespace m = kovrom::machine;
    for (bool before_cli : {true, false}) {
        SCOPED_TRACE(before_cli ? "pressed before CLI" : "pressed after CLI");
        auto pc = make_pc();
        simlink::CurrentPcGuard guard(*pc);
        const uint64_t pressed = pc->bus_cycles() + (before_cli ? 0 : 2);
        pc->dos().press(sim::TypedKey{pressed, 0, false, 0x03});
        m::disable_interrupts();
        for (int i = 0; i < 4; ++i) m::in8(0x80);
        auto printed = stop_of([&] { m::dos_print_char('a'); });
        if (!before_cli) {
            EXPECT_FALSE(printed);
            m::enable_interrupts();
            printed = stop_of([&] { m::dos_print_char('b'); });
        }
        ASSERT_TRUE(printed);
        EXPECT_EQ(printed->end, sim::RunEnd::exit);
        EXPECT_EQ(pc->dos().console_bytes(), before_cli ? "^C\r\n" : "a^C\r\n");
    }
}

TEST(Binding, MachineCallsOutsideARunAreRefused) {
    EXPECT_THROW(kovrom::machine::in8(0x61), std::logic_error);
}

}  // namespace
