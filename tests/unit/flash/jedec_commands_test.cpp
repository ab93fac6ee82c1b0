// The JEDEC erase and program sequences as the part sees them: the unlock
// cycles in the top 64 KiB whatever the part's base, one erase sequence per
// sector as sector_size says, the confirmation reads, and waits that end.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kovrom/flash/busy_wait.h"
#include "kovrom/flash/jedec_commands.h"
#include "support/scripted_flash_fixture.h"

namespace kovrom_test {
namespace {

using kovrom::JedecAddressing;

constexpr uint32_t part_512k_base = 0xFFF80000;
// A part identified with neither a sector size nor an erase command of its
// own: one sector erase (30h) per call.
constexpr kovrom::FamilyState sector_erase_part{};

struct Unlock {
    uint32_t u1;
    uint32_t u2;
};

void add_reset(std::vector<FlashCycle>& out, Unlock u) {
    out.insert(out.end(), {W(u.u1, 0xAA), W(u.u2, 0x55), W(u.u1, 0xF0)});
}

void add_erase(std::vector<FlashCycle>& out, Unlock u, uint32_t sector, uint8_t command) {
    out.insert(out.end(), {W(u.u1, 0xAA), W(u.u2, 0x55), W(u.u1, 0x80), W(u.u1, 0xAA),
                           W(u.u2, 0x55), W(sector, command)});
    add_reset(out, u);
}

TEST(JedecCommands, EraseIssuesOneSequencePerSectorOfTheFamilyState) {
    const Unlock sst = {0xFFFF5555, 0xFFFF2AAA};
    const struct {
        uint16_t sector_size;
        uint8_t erase_command;
        uint16_t count;
        std::vector<uint32_t> sectors;  // offsets from the unit
    } cases[] = {
        {0, 0x30, 0x1000, {0}},
        {0, 0x50, 0x1000, {0}},
        {0x1000, 0x30, 0x1000, {0}},
        {0x800, 0x30, 0x1000, {0, 0x800}},
        {0x400, 0x30, 0x1000, {0, 0x400, 0x800, 0xC00}},
        {0x200, 0x30, 0x1000, {0, 0x200, 0x400, 0x600, 0x800, 0xA00, 0xC00, 0xE00}},
        // A remainder is one more whole sector.
        {0x600, 0x30, 0x1000, {0, 0x600, 0xC00}},
        // Count 0 stands for 64 KiB.
        {0x4000, 0x30, 0, {0, 0x4000, 0x8000, 0xC000}},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x80000);
        kovrom::FamilyState part;
        part.sector_size = c.sector_size;
        part.erase_command = c.erase_command;
        ASSERT_TRUE(kovrom::jedec_erase(kovrom::addr_5555_2aaa, part, part_512k_base, c.count));

        std::vector<FlashCycle> expected;
        add_reset(expected, sst);
        for (uint32_t offset : c.sectors)
            add_erase(expected, sst, part_512k_base + offset, c.erase_command);
        add_reset(expected, sst);
        std::vector<FlashCycle> cycles = bench.take_cycles();
        std::vector<FlashCycle> writes;
        for (const FlashCycle& cycle : cycles) {
            if (cycle.write) {
                writes.push_back(cycle);
                continue;
            }
            // Toggle and confirmation reads only at a sector being erased.
            bool at_sector = false;
            for (uint32_t offset : c.sectors) at_sector |= cycle.address == part_512k_base + offset;
            EXPECT_TRUE(at_sector) << std::hex << cycle.address;
        }
        EXPECT_EQ(writes, expected) << "sector size " << std::hex << c.sector_size;
    }
}

TEST(JedecCommands, EveryAddressingUnlocksInTheTop64KiBForAPartBasedLower) {
    const struct {
        JedecAddressing addressing;
        Unlock unlock;
    } cases[] = {
        {kovrom::addr_5555_2aaa, {0xFFFF5555, 0xFFFF2AAA}},
        {kovrom::addr_555_2aa, {0xFFFF0555, 0xFFFF02AA}},
        {kovrom::addr_aaa_555, {0xFFFF0AAA, 0xFFFF0555}},
        {kovrom::addr_555_aaa, {0xFFFF0555, 0xFFFF0AAA}},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x80000);
        const uint32_t unit = part_512k_base + 0x3000;
        ASSERT_TRUE(kovrom::jedec_erase(c.addressing, sector_erase_part, unit, 0x1000));
        std::vector<FlashCycle> expected;
        add_reset(expected, c.unlock);
        add_erase(expected, c.unlock, unit, 0x30);
        add_reset(expected, c.unlock);
        EXPECT_EQ(bench.writes(), expected) << std::hex << c.unlock.u1;

        // FFh is programmed like any other byte.
        const uint8_t data[] = {0x12, 0xFF, 0x00};
        ASSERT_TRUE(kovrom::jedec_program(c.addressing, unit, data, 3));
        expected.clear();
        add_reset(expected, c.unlock);
        for (uint32_t i = 0; i < 3; ++i)
            expected.insert(expected.end(), {W(c.unlock.u1, 0xAA), W(c.unlock.u2, 0x55),
                                             W(c.unlock.u1, 0xA0), W(unit + i, data[i])});
        add_reset(expected, c.unlock);
        EXPECT_EQ(bench.writes(), expected) << std::hex << c.unlock.u1;
    }
}

TEST(JedecCommands, EraseConfirmsTheSectorsFirstByteWithinTwoThousandReads) {
    // The reads of the sector after its toggle wait until it reads FFh;
    // 0 = never.
    const struct {
        unsigned reads_until_erased;
        bool erased;
    } cases[] = {{1, true}, {2000, true}, {2001, false}, {0, false}};
    for (const auto& c : cases) {
        ScriptedFlashFixture bench;
        const uint32_t sector = 0xFFFC0000;
        unsigned confirm_reads = 0;
        bool toggle_done = false;
        // Two toggle reads (stable), then the confirmation reads.
        unsigned reads = 0;
        bench.part().answer = [&](uint32_t address, uint8_t) -> uint8_t {
            if (address != sector) return 0xFF;
            if (!toggle_done) {
                toggle_done = ++reads == 2;
                return 0x00;
            }
            ++confirm_reads;
            return c.reads_until_erased != 0 && confirm_reads >= c.reads_until_erased ? 0xFF : 0x00;
        };
        const double before = bench.simulated_seconds();
        EXPECT_EQ(kovrom::jedec_erase(kovrom::addr_5555_2aaa, sector_erase_part, sector, 0x1000),
                  c.erased)
            << c.reads_until_erased;
        const unsigned made = c.erased ? c.reads_until_erased : 2000;
        EXPECT_EQ(confirm_reads, made);
        // About 1 ms (43h level changes of the refresh toggle, the first of
        // which may come at once) before each confirmation read.
        EXPECT_GE(bench.simulated_seconds() - before, made * (0x43 - 1) * 15.085e-6);
        const std::vector<FlashCycle> cycles = bench.take_cycles();
        // A failed confirmation returns at once, with no reset after it.
        EXPECT_EQ(cycles.back().write, c.erased);
    }
}

// On a slow bus the toggle still counts the time. With the toggle stuck the
// wait finds that out itself and counts polls: never less than the bound,
// and not many times more.
TEST(JedecCommands, APartThatNeverStopsTogglingFailsTheStepAfterItsBound) {
    const struct {
        const char* what;
        bool erase;
        bool toggle_stuck;
        double min_seconds;
        double max_seconds;
    } cases[] = {
        {"erase", true, false, 29.0, 31.5},
        {"program", false, false, 0.95, 1.2},
        {"erase, toggle stuck", true, true, 30.0, 45.0},
        {"program, toggle stuck", false, true, 1.0, 1.6},
    };
    for (const auto& c : cases) {
        ScriptedFlashFixture bench(0x40000, [&](sim::Board& board) {
            if (c.toggle_stuck)
                board.faults = {"refresh-stuck"};
            else
                slow_bus(board);
        });
        bench.part().record = false;
        bench.part().answer = always_toggling;
        const uint8_t data[] = {0x5A};
        const double before = bench.simulated_seconds();
        const bool done =
            c.erase
                ? kovrom::jedec_erase(kovrom::addr_555_2aa, sector_erase_part, 0xFFFD0000, 0x1000)
                : kovrom::jedec_program(kovrom::addr_555_2aa, 0xFFFD0000, data, 1);
        EXPECT_FALSE(done) << c.what;
        const double waited = bench.simulated_seconds() - before;
        EXPECT_GE(waited, c.min_seconds) << c.what;
        EXPECT_LE(waited, c.max_seconds) << c.what;
    }
}

TEST(JedecCommands, ToggleWaitEndsWhenTwoReadsAgreeInBitSix) {
    ScriptedFlashFixture bench;
    // DQ6 changes on the first three reads, then holds; DQ7 and the other
    // bits change throughout and must not matter.
    unsigned reads = 0;
    bench.part().answer = [&](uint32_t, uint8_t) -> uint8_t {
        ++reads;
        const uint8_t dq6 = reads <= 3 ? (reads % 2) * 0x40 : 0x40;
        return static_cast<uint8_t>(dq6 | (reads % 2 ? 0x80 : 0x01));
    };
    EXPECT_TRUE(kovrom::wait_toggle(0xFFFC1234, kovrom::program_wait_toggles));
    // Reads 1 and 2 differ in DQ6; reads 3 and 4 agree in it (not in DQ7).
    EXPECT_EQ(reads, 4u);
    for (const FlashCycle& c : bench.take_cycles()) EXPECT_EQ(c.address, 0xFFFC1234u);
}

}  // namespace
}  // namespace kovrom_test
