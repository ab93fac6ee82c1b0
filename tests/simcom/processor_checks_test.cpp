// The rules of the simulated PC's processor hold for a program on the
// emulated 386 as they do for the host build: each small program breaks one
// (or none) and the run ends as the hardware would have it.
#include <gtest/gtest.h>

#include "com_program.h"

namespace {

using simcom_test::run_program;
using simcom_test::test_program;

// The message is matched as a substring but the console as a whole, so a fault row with an empty
// console also demands that the program printed nothing before it was stopped.
struct Case {
    const char* program;
    sim::RunEnd end;
    const char* message_part;  // in the stop's message; "" for a clean exit
    const char* console;       // the exact console bytes
};

// The expected addresses follow from the load address. A .COM image starts at offset 0100h, so
// 0800:0102 is two bytes into a program whose PSP is at segment 0800h, and F000:FFF0 is linear
// F0000h + FFF0h = FFFF0h. Inserting an instruction ahead of the faulting one, or running on a
// board with another PSP segment, changes these texts.
const Case cases[] = {
    {"hello", sim::RunEnd::exit, "", "Hello!"},
    {"return_to_psp", sim::RunEnd::exit, "", "r"},
    {"code_written_to_data", sim::RunEnd::exit, "", "12"},
    {"a20_closed_wraps", sim::RunEnd::exit, "", "W"},
    {"halt_interrupts_on", sim::RunEnd::exit, "", "w"},
    {"flat_read_without_limits", sim::RunEnd::fault,
     "read at offset FFFF0000h through a zero segment beyond the DS limit FFFFh", ""},
    {"switch_with_interrupts", sim::RunEnd::fault, "protected-mode switch with interrupts enabled",
     ""},
    {"switch_with_nmi_unmasked", sim::RunEnd::fault, "protected-mode switch with NMI unmasked", ""},
    {"halt_interrupts_off", sim::RunEnd::fault, "halted with interrupts disabled", ""},
    {"jump_outside_segment", sim::RunEnd::fault,
     "execution at F000:FFF0 (linear 000FFFF0h) outside the program's segment", ""},
    {"unmodelled_interrupt", sim::RunEnd::fault, "interrupt 13h at 0800:0102 is not modelled", ""},
    {"unmodelled_dos_function", sim::RunEnd::fault, "INT 21h function AH=19h at 0800:0102", ""},
    {"newer_instruction", sim::RunEnd::fault,
     "instruction 0F A2 at 0800:0103 is not modelled by the simulated 386", ""},
};

TEST(EmulatedProcessor, EachProgramEndsAsTheMachineHasIt) {
    for (const Case& c : cases) {
        // The checks in this loop are EXPECTs, so a failing row does not stop the later ones; this
        // names the program in each failure.
        SCOPED_TRACE(c.program);
        const auto run = run_program(test_program(c.program));
        const sim::RunOutcome& outcome = run.result.outcome;
        EXPECT_EQ(outcome.end, c.end) << outcome.message;
        if (c.end == sim::RunEnd::exit) {
            EXPECT_EQ(outcome.message, "");
        } else {
            EXPECT_NE(outcome.message.find(c.message_part), std::string::npos) << outcome.message;
        }
        EXPECT_EQ(run.result.console, c.console);
        // The decoder splits every block as the emulator does.
        EXPECT_EQ(run.counts.undecoded_blocks, 0u);
        // A fault has to reach the bus trace as well, with the same full message that the outcome
        // carries.
        if (c.end == sim::RunEnd::fault) {
            EXPECT_NE(run.trace.find("fault: " + outcome.message), std::string::npos);
        }
    }
}

// The second program ends in a fault, not an exit, and the machine state is still filled in: the
// flag shows what the program had set when it was stopped.
TEST(EmulatedProcessor, ProgramsEndWithTheirReturnCodeAndTheInterruptFlagTheyLeft) {
    const auto hello = run_program(test_program("hello"));
    EXPECT_EQ(hello.result.outcome.return_code, 7);
    EXPECT_TRUE(hello.result.machine.interrupts_enabled);
    const auto halted = run_program(test_program("halt_interrupts_off"));
    EXPECT_FALSE(halted.result.machine.interrupts_enabled);
}

TEST(EmulatedProcessor, FlatReadWithLimitsLoadedReachesTheFlashAtTheTopOf4GiB) {
    sim::SessionSetup setup;
    // The gate has to be open here: with address bit 20 forced low, FFFFFFFFh would become
    // FFEFFFFFh and the read would miss the last flash byte.
    setup.board.a20_open = true;
    const auto run = run_program(test_program("flat_read_with_limits"), setup);
    ASSERT_EQ(run.result.outcome.end, sim::RunEnd::exit) << run.result.outcome.message;
    // This is an ASSERT because the next line indexes the first console byte, which must exist.
    ASSERT_EQ(run.result.console.size(), 1u);
    // The last byte of the flash image answers at FFFFFFFFh. The cast matters where char is
    // signed: a printed FFh would otherwise compare as -1 against 255.
    EXPECT_EQ(static_cast<uint8_t>(run.result.console[0]), run.result.flash.back());
    EXPECT_TRUE(run.result.machine.flat_limits);
    // The descriptor is read from the program's table, then the flash byte.
    EXPECT_NE(run.trace.find("DS and ES limits FFFFFFFFh"), std::string::npos);
    EXPECT_NE(run.trace.find("mem R FFFFFFFF"), std::string::npos);
}

// Both runs use the same image and differ only in the gate. The byte 48h is 'H': with the gate
// closed, bit 20 of linear 00100000h is dropped and the write lands at 00000000h; with it open,
// the address stays as it is.
TEST(EmulatedProcessor, TheA20GateDecidesWhereAFarAccessAbove1MiBLands) {
    const std::vector<uint8_t> image = test_program("high_memory_write");
    const auto closed = run_program(image);
    EXPECT_EQ(closed.result.console, "H");
    EXPECT_NE(closed.trace.find("mem W 00000000  48"), std::string::npos) << closed.trace;
    sim::SessionSetup setup;
    setup.board.a20_open = true;
    const auto open = run_program(image, setup);
    EXPECT_EQ(open.result.console, "\xFF");
    EXPECT_NE(open.trace.find("mem W 00100000  48"), std::string::npos) << open.trace;
}

TEST(EmulatedProcessor, HaltWaitsForTheNextTimerTick) {
    const auto run = run_program(test_program("halt_interrupts_on"));
    // The timer ticks every 54.9 ms.
    EXPECT_GE(run.result.machine.simulated_us, 54'900u);
    // The upper bound leaves about 1.1 ms for the program's own work. Waiting for a second tick
    // would take the time to about 109.8 ms and fail here.
    EXPECT_LT(run.result.machine.simulated_us, 56'000u);
}

TEST(EmulatedProcessor, ALoopThatTouchesNoDeviceMeetsTheWatchdog) {
    sim::SessionSetup setup;
    // At sixteen instructions a step, 10,000 steps allow 160,000 instructions. The upper bound
    // below adds one more group of sixteen for the step in which the limit is noticed, and the
    // lower bound catches a run stopped far too early.
    setup.board.watchdog.steps = 10'000;
    const auto run = run_program(test_program("endless_loop"), setup);
    EXPECT_EQ(run.result.outcome.end, sim::RunEnd::watchdog);
    // Sixteen instructions weigh one step.
    EXPECT_LE(run.counts.instructions, 160'016u);
    EXPECT_GT(run.counts.instructions, 150'000u);
}

TEST(EmulatedProcessor, EachInstructionCostsTheBoardsInstructionTime) {
    const std::vector<uint8_t> image = test_program("port_widths");
    const auto untimed = run_program(image);
    sim::SessionSetup setup;
    // 1000 ns is 1 µs, so the extra simulated time in microseconds has to equal the instruction
    // count, provided the default setup charges nothing per instruction.
    setup.board.instruction_ns = 1000;
    const auto timed = run_program(image, setup);
    // The subtraction below means something only if both runs executed the same instructions, so a
    // mismatch ends the test here.
    ASSERT_EQ(timed.counts.instructions, untimed.counts.instructions);
    EXPECT_EQ(timed.result.machine.simulated_us - untimed.result.machine.simulated_us,
              timed.counts.instructions);
}

TEST(EmulatedProcessor, UnderAMemoryManagerTheMachineStatusShowsProtectedMode) {
    sim::SessionSetup setup;
    EXPECT_EQ(run_program(test_program("machine_status"), setup).result.console, "0");
    // The same setup object serves the later runs, so the flag also holds for the flat read below,
    // a program that exits normally without a memory manager.
    setup.board.memory_manager = true;
    EXPECT_EQ(run_program(test_program("machine_status"), setup).result.console, "1");
    // And the monitor refuses the switch.
    const auto run = run_program(test_program("flat_read_with_limits"), setup);
    EXPECT_EQ(run.result.outcome.end, sim::RunEnd::fault);
    EXPECT_NE(run.result.outcome.message.find("virtual-8086 mode"), std::string::npos)
        << run.result.outcome.message;
}

TEST(EmulatedPorts, EveryWidthIsACycleOfThePortSpace) {
    const auto run = run_program(test_program("port_widths"));
    ASSERT_EQ(run.result.outcome.end, sim::RunEnd::exit) << run.result.outcome.message;
    // This is a single doubleword cycle to the PCI configuration address port: bit 31 enables the
    // access, and the zeros below it select bus 0, device 0, register 0.
    EXPECT_NE(run.trace.find("io  W 0CF8  80000000"), std::string::npos) << run.trace;
    EXPECT_NE(run.trace.find("io  W 0080  55\n"), std::string::npos);
    // The POST port is a byte-wide device: the word is two byte cycles.
    EXPECT_NE(run.trace.find("io  W 0080  34\n"), std::string::npos);
    // The word is 1234h: its low byte 34h goes to port 80h and its high byte 12h to port 81h. The
    // newline in the searched text pins the width, since a wider value would have more digits
    // before the line end.
    EXPECT_NE(run.trace.find("io  W 0081  12\n"), std::string::npos);
    // What the 32-bit IN read is what the host bridge holds at register 0.
    const size_t at = run.trace.find("io  R 0CFC  ");
    ASSERT_NE(at, std::string::npos);
    // The searched prefix is 12 characters long, so the eight hex digits of the doubleword start
    // at `at + 12`.
    const uint32_t id = std::stoul(run.trace.substr(at + 12, 8), nullptr, 16);
    ASSERT_EQ(run.result.console.size(), 4u);
    // The program prints the value lowest byte first: 11223344h would appear as 44h, 33h, 22h,
    // 11h.
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<uint8_t>(run.result.console[i]), static_cast<uint8_t>(id >> (8 * i)));
    // All ones is what a PCI configuration read returns when no device answers, so the checks
    // above could pass without a host bridge being there.
    EXPECT_NE(id, 0xFFFFFFFFu);
}

TEST(ComFile, RefusesWhatIsNoComProgram) {
    EXPECT_THROW(simcom::load_com_file("/nonexistent/NONE.COM"), sim::SessionError);
    // FF01h is one byte over the limit, the smallest size that must be refused. The size is
    // checked in run_com, inside the session, so the exception also has to pass out through
    // run_session.
    const std::vector<uint8_t> too_big(0xFF01);  // DOS loads at most FF00h bytes
    sim::SessionSetup setup;
    EXPECT_THROW(sim::run_session(setup, [&](sim::Pc& pc) { return simcom::run_com(pc, too_big); }),
                 sim::SessionError);
}

}  // namespace
