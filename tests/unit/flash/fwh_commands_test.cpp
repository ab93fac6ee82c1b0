// The firmware-hub erase and program: the command bytes at the address
// worked on, the status bits each step tests, the clear-status sequences
// around a call, the pause after every command, and a ready bit that never
// comes.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kovrom/flash/fwh_commands.h"
#include "support/scripted_flash_fixture.h"

namespace kovrom_test {
namespace {

constexpr uint32_t block = 0xFFFB0000;

TEST(FwhCommands, EraseAndProgramTestTheirOwnStatusBits) {
    const struct {
        bool erase;
        uint8_t status;
        bool ok;
    } cases[] = {
        {true, 0x80, true},   {true, 0xA0, false}, {true, 0x90, false},  {true, 0x88, false},
        {false, 0x80, true},  {false, 0xA0, true}, {false, 0x90, false}, {false, 0x88, false},
        {false, 0x98, false}, {true, 0xB8, false},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x80000);
        bench.part().answer = [&](uint32_t, uint8_t) { return c.status; };
        const uint8_t data[] = {0x11, 0x22};
        const bool ok =
            c.erase ? kovrom::fwh_erase(block, 0x1000) : kovrom::fwh_program(block, data, 2);
        EXPECT_EQ(ok, c.ok) << (c.erase ? "erase " : "program ") << std::hex << int{c.status};
    }
}

TEST(FwhCommands, CommandsGoToTheAddressWorkedOnWithClearStatusOnlyAtTheEnds) {
    ScriptedFlashFixture bench(0x80000);
    bench.part().answer = [](uint32_t, uint8_t) -> uint8_t { return 0x80; };
    ASSERT_TRUE(kovrom::fwh_erase(block + 0x2000, 0x1000));
    const uint32_t a = block + 0x2000;
    const std::vector<FlashCycle> erase = {W(a, 0xFF), W(a, 0x50), W(a, 0x20), W(a, 0xD0),
                                           W(a, 0x70), W(a, 0xFF), W(a, 0x50)};
    EXPECT_EQ(bench.writes(), erase);

    const uint8_t data[] = {0x11, 0x22, 0x33};
    ASSERT_TRUE(kovrom::fwh_program(block, data, 3));
    std::vector<FlashCycle> program = {W(block, 0xFF), W(block, 0x50)};
    for (uint32_t i = 0; i < 3; ++i)
        program.insert(program.end(),
                       {W(block + i, 0x40), W(block + i, data[i]), W(block + i, 0x70)});
    program.insert(program.end(), {W(block, 0xFF), W(block, 0x50)});
    EXPECT_EQ(bench.writes(), program);
}

TEST(FwhCommands, EveryCommandWriteIsFollowedByTwoPauseWrites) {
    ScriptedFlashFixture bench(0x80000);
    bench.part().answer = [](uint32_t, uint8_t) -> uint8_t { return 0x80; };
    std::ostringstream trace;
    bench.pc().trace().set_sink(&trace);
    const uint8_t data[] = {0x11};
    ASSERT_TRUE(kovrom::fwh_program(block, data, 1));
    bench.pc().trace().set_sink(nullptr);

    // One letter per cycle: F flash write, f flash read, P write to 0E0h.
    std::string kinds;
    std::istringstream lines(trace.str());
    for (std::string line; std::getline(lines, line);) {
        if (line.find("io  W 00E0") != std::string::npos)
            kinds += 'P';
        else if (line.find("mem W FFFB") != std::string::npos)
            kinds += 'F';
        else if (line.find("mem R FFFB") != std::string::npos)
            kinds += 'f';
    }
    // Clear status (2), set-up, data, read status and its read, clear status (2).
    EXPECT_EQ(kinds,
              "FPPFPP"
              "FPPFPP"
              "FPPf"
              "FPPFPP");
}

TEST(FwhCommands, AReadyBitThatNeverComesFailsTheStepAfterItsBound) {
    const struct {
        bool erase;
        double min_seconds;
        double max_seconds;
    } cases[] = {{true, 29.0, 31.5}, {false, 0.95, 1.2}};
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x80000, slow_bus);
        bench.part().record = false;
        bench.part().answer = [](uint32_t, uint8_t) -> uint8_t { return 0x00; };
        const uint8_t data[] = {0x11, 0x22};
        const double before = bench.simulated_seconds();
        const bool ok =
            c.erase ? kovrom::fwh_erase(block, 0x1000) : kovrom::fwh_program(block, data, 2);
        EXPECT_FALSE(ok);
        const double waited = bench.simulated_seconds() - before;
        EXPECT_GE(waited, c.min_seconds);
        EXPECT_LE(waited, c.max_seconds);
    }
}

}  // namespace
}  // namespace kovrom_test
