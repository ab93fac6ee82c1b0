// The SST 28SF040 and WINBOND W29C040 command sets as the part sees them:
// the protection read sequences around every erase and program, the
// compare after programming, and a page write per 256 bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "kovrom/flash/page_write_commands.h"
#include "kovrom/flash/sst28_commands.h"
#include "support/scripted_flash_fixture.h"
#include "support/trace_lines.h"

namespace kovrom_test {
namespace {

constexpr uint32_t part_base = 0xFFF80000;
constexpr uint32_t unit = part_base + 0x7000;

const std::vector<uint32_t> unprotect_reads = {0xFFFF1823, 0xFFFF1820, 0xFFFF1822, 0xFFFF0418,
                                               0xFFFF041B, 0xFFFF0419, 0xFFFF041A};
const std::vector<uint32_t> protect_reads = {0xFFFF1823, 0xFFFF1820, 0xFFFF1822, 0xFFFF0418,
                                             0xFFFF041B, 0xFFFF0419, 0xFFFF040A};

std::vector<uint32_t> read_addresses(const std::vector<FlashCycle>& cycles, size_t from,
                                     size_t count) {
    std::vector<uint32_t> out;
    for (size_t i = from; i < from + count && i < cycles.size(); ++i)
        out.push_back(cycles[i].write ? 0 : cycles[i].address);
    return out;
}

std::vector<uint8_t> pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

TEST(Sst28Commands, ProgramWritesEachByteBetweenTheProtectionSequences) {
    FlashBench bench(0x80000);
    const std::vector<uint8_t> data = pattern(0x1000);
    std::copy(data.begin(), data.end(), bench.part().cells.begin() + (unit - part_base));
    ASSERT_TRUE(kovrom::sst28_program(unit, data.data(), 0x1000));

    const std::vector<FlashCycle> cycles = bench.take_cycles();
    ASSERT_GT(cycles.size(), 8u);
    EXPECT_EQ(cycles[0], W(0xFFFF0000, 0xFF));  // reset
    EXPECT_EQ(read_addresses(cycles, 1, 7), unprotect_reads);
    EXPECT_EQ(read_addresses(cycles, cycles.size() - 7, 7), protect_reads);
    std::vector<FlashCycle> writes;
    for (size_t i = 8; i < cycles.size(); ++i)
        if (cycles[i].write) writes.push_back(cycles[i]);
    ASSERT_EQ(writes.size(), 2u * 0x1000);
    for (uint32_t i = 0; i < 0x1000; ++i) {
        EXPECT_EQ(writes[2 * i], W(unit + i, 0x10));
        EXPECT_EQ(writes[2 * i + 1], W(unit + i, data[i]));
    }
}

TEST(Sst28Commands, ProgramFailsOnAByteThatDidNotTakeEvenTheLast) {
    for (uint32_t wrong : {0u, 0x7FFu, 0xFFFu}) {
        FlashBench bench(0x80000);
        const std::vector<uint8_t> data = pattern(0x1000);
        std::copy(data.begin(), data.end(), bench.part().cells.begin() + (unit - part_base));
        bench.part().cells[unit - part_base + wrong] ^= 0x01;
        EXPECT_FALSE(kovrom::sst28_program(unit, data.data(), 0x1000)) << wrong;
        // The part is protected again after a failure too.
        const std::vector<FlashCycle> cycles = bench.take_cycles();
        EXPECT_EQ(read_addresses(cycles, cycles.size() - 7, 7), protect_reads) << wrong;
    }
}

TEST(Sst28Commands, EraseErasesEvery256ByteSector) {
    FlashBench bench(0x80000);
    ASSERT_TRUE(kovrom::sst28_erase(unit, 0x1000));
    const std::vector<FlashCycle> cycles = bench.take_cycles();
    EXPECT_EQ(cycles[0], W(0xFFFF0000, 0xFF));
    EXPECT_EQ(read_addresses(cycles, 1, 7), unprotect_reads);
    EXPECT_EQ(read_addresses(cycles, cycles.size() - 7, 7), protect_reads);
    std::vector<FlashCycle> writes;
    for (size_t i = 8; i < cycles.size(); ++i)
        if (cycles[i].write) writes.push_back(cycles[i]);
    std::vector<FlashCycle> expected;
    for (uint32_t s = 0; s < 0x1000; s += 0x100)
        expected.insert(expected.end(), {W(unit + s, 0x20), W(unit + s, 0xD0)});
    EXPECT_EQ(writes, expected);
}

TEST(PageProgram, WritesSixteenPagesEachAfterItsOwnUnlock) {
    FlashBench bench(0x80000);
    const std::vector<uint8_t> data = pattern(0x1000);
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
    FlashBench bench(0x80000);
    std::ostringstream trace;
    bench.pc().trace().set_sink(&trace);
    const std::vector<uint8_t> data = pattern(0x1000);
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
    FlashBench bench(0x80000);
    const std::vector<uint8_t> data = pattern(0x180);
    // A partial page would leave the rest of the page FFh.
    EXPECT_FALSE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x180));
    EXPECT_FALSE(kovrom::page_program(kovrom::addr_5555_2aaa, unit, data.data(), 0x80));
    EXPECT_TRUE(kovrom::page_write_erase(unit, 0x1000));
    EXPECT_TRUE(bench.take_cycles().empty());
}

}  // namespace
}  // namespace kovrom_test
