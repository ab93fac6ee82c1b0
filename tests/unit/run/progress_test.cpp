// The progress bar: 32 marks for every ROM size, dots for a reserved
// stretch, and the units the B and N options reserve, pass after pass.
#include <gtest/gtest.h>

#include <string>

#include "kovrom/run/progress.h"
#include "kovrom/run/reserved_area.h"
#include "support/bound_machine.h"

namespace kovrom_test {
namespace {

constexpr char mark = '\x10';

TEST(DriverProgress, MarkIntervalIsOneMarkPer128KiBAndNeverZero) {
    const struct {
        uint32_t flash_size;
        uint16_t interval;
    } cases[] = {
        {0x40000, 2}, {0x60000, 3}, {0x80000, 4}, {0x100000, 8}, {0x20000, 1}, {0x10000, 1}, {0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kovrom::mark_interval(c.flash_size), c.interval) << std::hex << c.flash_size;
}

// One pass over the ROM from its base to the top, as the update paths make it.
struct Pass {
    std::string bar;
    std::string reserved;  // 'R' per reserved block, '-' per other block, lowest first
};

Pass run_pass(BoundMachine& machine, uint32_t flash_size) {
    kovrom::run.progress.mark_interval = kovrom::mark_interval(flash_size);
    Pass pass;
    for (uint32_t d = flash_size; d >= 0x1000; d -= 0x1000)
        pass.reserved += kovrom::advance_progress(d) ? 'R' : '-';
    pass.bar = machine.take_console();
    return pass;
}

TEST(DriverProgress, ThirtyTwoMarksForEveryRomSize) {
    for (uint32_t size : {0x40000u, 0x60000u, 0x80000u, 0x100000u}) {
        BoundMachine machine;
        Pass pass = run_pass(machine, size);
        EXPECT_EQ(pass.bar, std::string(32, mark)) << std::hex << size;
        EXPECT_EQ(pass.reserved, std::string(size / 0x1000, '-')) << std::hex << size;
    }
}

struct ReservedCase {
    const char* what;
    uint32_t flash_size;
    uint32_t reserved_start;
    uint32_t reserved_length;
    std::string bar;
    std::string reserved;
};

TEST(DriverProgress, ReservedBlocksAreSkippedAndShownAsDots) {
    const std::string none_56(56, '-');
    const ReservedCase cases[] = {
        {"boot block of 256 KiB (-B)", 0x40000, 0x4000, 0x4000, std::string(30, mark) + "..",
         none_56 + "----RRRR"},
        {"NVRAM of 256 KiB (-N)", 0x40000, 0x8000, 0x4000,
         std::string(28, mark) + ".." + std::string(2, mark), none_56 + "RRRR----"},
        {"both areas of 256 KiB", 0x40000, 0x8000, 0x8000, std::string(28, mark) + "....",
         none_56 + "RRRRRRRR"},
        {"NVRAM of 512 KiB rows", 0x80000, 0x30000, 0x20000,
         std::string(20, mark) + std::string(8, '.') + std::string(4, mark),
         std::string(80, '-') + std::string(32, 'R') + std::string(16, '-')},
        // Marks fall on even distances: a lone reserved block with a mark
        // shows one dot, exactly where that block stands.
        {"one reserved block that carries a mark", 0x40000, 0x4000, 0x1000,
         std::string(30, mark) + "." + mark, none_56 + "----R---"},
        {"length not a multiple of 4 KiB stops after its last block", 0x40000, 0x8000, 0x1800,
         std::string(28, mark) + "." + std::string(3, mark), none_56 + "RR------"},
    };
    for (const ReservedCase& c : cases) {
        BoundMachine machine;
        kovrom::run.reserved = kovrom::reserved_area_of(c.reserved_start, c.reserved_length);
        // The erase pass, then the program pass over the same area: nothing
        // of the first may change what the second reserves.
        for (const char* pass_name : {"first pass", "second pass"}) {
            Pass pass = run_pass(machine, c.flash_size);
            EXPECT_EQ(pass.bar, c.bar) << c.what << ", " << pass_name;
            EXPECT_EQ(pass.reserved, c.reserved) << c.what << ", " << pass_name;
        }
        EXPECT_EQ(kovrom::run.reserved.reserved_length, c.reserved_length)
            << c.what << ": length is kept";
    }
}

TEST(DriverProgress, BarTextIsThirtyTwoDotsBetweenCarriageReturns) {
    BoundMachine machine;
    kovrom::print_progress_bar();
    EXPECT_EQ(machine.console(), "\r" + std::string(32, '.') + "\r");
}

}  // namespace
}  // namespace kovrom_test
