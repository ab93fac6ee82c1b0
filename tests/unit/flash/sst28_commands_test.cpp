// The SST 28SF040 command set as the part sees it: the protection read
// sequences around every erase and program, and the compare after
// programming.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kovrom/flash/sst28_commands.h"
#include "support/scripted_flash_fixture.h"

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

TEST(Sst28Commands, ProgramWritesEachByteBetweenTheProtectionSequences) {
    ScriptedFlashFixture bench(0x80000);
    const std::vector<uint8_t> data = program_bytes(0x1000);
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
        ScriptedFlashFixture bench(0x80000);
        const std::vector<uint8_t> data = program_bytes(0x1000);
        std::copy(data.begin(), data.end(), bench.part().cells.begin() + (unit - part_base));
        bench.part().cells[unit - part_base + wrong] ^= 0x01;
        EXPECT_FALSE(kovrom::sst28_program(unit, data.data(), 0x1000)) << wrong;
        // The part is protected again after a failure too.
        const std::vector<FlashCycle> cycles = bench.take_cycles();
        EXPECT_EQ(read_addresses(cycles, cycles.size() - 7, 7), protect_reads) << wrong;
    }
}

TEST(Sst28Commands, EraseErasesEvery256ByteSector) {
    ScriptedFlashFixture bench(0x80000);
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

}  // namespace
}  // namespace kovrom_test
