// The WINBOND W29C040 page-write command set as the part sees them: a page
// write per 256 bytes, each after its own unlock, and the wait for its
// write cycle.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <vector>

#include "kovrom/flash/page_write_commands.h"
#include "support/scripted_flash_fixture.h"
#include "support/trace_lines.h"

namespace kovrom_test {
namespace {

constexpr uint32_t part_base = 0xFFF80000;
constexpr uint32_t unit = part_base + 0x7000;

TEST(PageProgram, WritesSixteenPagesEachAfterItsOwnUnlock) {
    ScriptedFlashFixture bench(0x80000);
    const std::vector<uint8_t> data = program_bytes(0x1000);
    ASSERT_TRUE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x1000));
    std::vector<FlashCycle> expected;
    std::vector<uint32_t> expected_reads;
    for (uint32_t page = 0; page < 0x1000; page += 0x100) {
        expected.insert(expected.end(),
                        {W(0xFFFF5555, 0xAA), W(0xFFFF2AAA, 0x55), W(0xFFFF5555, 0xA0)});
        for (uint32_t i = 0; i < 0x100; ++i) expected.push_back(W(unit + page + i, data[page + i]));
        // The toggle wait reads the page's last byte.
        expected_reads.push_back(unit + page + 0xFF);
        expected_reads.push_back(unit + page + 0xFF);
    }
    std::vector<FlashCycle> writes;
    std::vector<uint32_t> reads;
    for (const FlashCycle& c : bench.take_cycles()) {
        if (c.write)
            writes.push_back(c);
        else
            reads.push_back(c.address);
    }
    EXPECT_EQ(writes, expected);
    EXPECT_EQ(reads, expected_reads);
}

// The part starts its write cycle only once its byte-load window (up to
// 200 us after the last byte) has closed; a toggle read before then sees no
// write cycle and would let the next page's commands into this page.
TEST(PageProgram, TheToggleWaitStartsAfterTheLoadWindowHasClosed) {
    ScriptedFlashFixture bench(0x80000);
    std::ostringstream trace;
    bench.pc().trace().set_sink(&trace);
    const std::vector<uint8_t> data = program_bytes(0x1000);
    ASSERT_TRUE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x1000));
    bench.pc().trace().set_sink(nullptr);

    // Virtual time of the last flash write before each run of flash reads,
    // and of the first read of that run.
    std::vector<uint64_t> gaps_ns;
    uint64_t last_write_ns = 0;
    bool reading = false;
    for (const TracedCycle& c : traced_cycles(trace.str())) {
        if (c.space != sim::CycleSpace::memory || c.address < part_base) continue;
        if (c.write) {
            last_write_ns = c.at_ns;
            reading = false;
        } else if (!reading) {
            gaps_ns.push_back(c.at_ns - last_write_ns);
            reading = true;
        }
    }
    ASSERT_EQ(gaps_ns.size(), 16u);
    for (uint64_t gap : gaps_ns) EXPECT_GE(gap, 200'000u);
}

TEST(PageProgram, APartialPageIsRefusedWithoutAWriteAndEraseDoesNothing) {
    ScriptedFlashFixture bench(0x80000);
    const std::vector<uint8_t> data = program_bytes(0x180);
    // A partial page would leave the rest of the page FFh.
    EXPECT_FALSE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x180));
    EXPECT_FALSE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x80));
    EXPECT_TRUE(kovrom::page_write_erase(unit, 0x1000));
    EXPECT_TRUE(bench.take_cycles().empty());
}
}  // namespace
}  // namespace kovrom_test
