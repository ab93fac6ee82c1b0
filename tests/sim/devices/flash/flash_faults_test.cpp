// Injected faults as the flash part and the machine honour them, and the
// counters and keys a run's report shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "sim/faults.h"
#include "sim/session.h"
#include "support/flash_model_fixture.h"

using sim_test::FlashModelFixture;
using sim_test::pattern_byte;
using sim_test::stop_of;

namespace {

void sector_erase(FlashModelFixture& bench, uint32_t offset) {
    bench.jedec(0x80);
    bench.write(0x5555, 0xAA);
    bench.write(0x2AAA, 0x55);
    bench.write(offset, 0x30);
}

TEST(FlashFaults, EraseHangKeepsDq6TogglingAndFwhNeverReady) {
    FlashModelFixture jedec("SST39SF020", {"erase-hang"});
    sector_erase(jedec, 0x1000);
    jedec.wait_us(100'000'000);
    const uint8_t a = jedec.read(0x1000), b = jedec.read(0x1000);
    EXPECT_EQ((a ^ b) & 0x40, 0x40);

    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    FlashModelFixture fwh("82802AB", {"erase-hang"}, &unlocked);
    fwh.write(0, 0x20);
    fwh.write(0, 0xD0);
    fwh.wait_us(100'000'000);
    EXPECT_EQ(fwh.read(0), 0x00);
}

// The byte is programmed, but the part never reports the end: a reset is
// ignored while it is busy, and an erase never starts.
TEST(FlashFaults, ProgramHangKeepsThePartBusyForEver) {
    FlashModelFixture jedec("SST39SF020", {"program-hang"});
    jedec.jedec(0xA0);
    jedec.write(0x1000, 0x5A);
    jedec.wait_us(100'000'000);
    const uint8_t a = jedec.read(0x1000), b = jedec.read(0x1000);
    EXPECT_EQ((a ^ b) & 0x40, 0x40);
    EXPECT_EQ(a & 0x80, 0x80) << "DQ7 the complement of the data's bit 7";
    jedec.jedec(0xF0);
    EXPECT_EQ((jedec.read(0x1000) ^ jedec.read(0x1000)) & 0x40, 0x40);

    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    FlashModelFixture fwh("82802AB", {"program-hang"}, &unlocked);
    fwh.write(0x10, 0x40);
    fwh.write(0x10, 0x00);
    fwh.wait_us(100'000'000);
    EXPECT_EQ(fwh.read(0x10) & 0x80, 0x00) << "status bit 7 never sets";

    // A page write's cycle starts when its load window closes and never ends.
    FlashModelFixture page("W29C040", {"program-hang"});
    page.jedec(0xA0);
    for (uint32_t i = 0; i < 0x100; ++i) page.write(0x2000 + i, 0x11);
    page.wait_us(100'000'000);
    EXPECT_EQ((page.read(0x20FF) ^ page.read(0x20FF)) & 0x40, 0x40);
}

TEST(FlashFaults, EraseNotBlankAndStuckBit) {
    FlashModelFixture bench("SST39SF020", {"erase-not-blank", "stuck-bit@FFFC2010:3"});
    sector_erase(bench, 0x2345);
    bench.wait_us(18'000);
    EXPECT_NE(bench.read(0x2000), 0xFF) << "first byte of the sector";
    EXPECT_EQ(bench.read(0x2001), 0xFF);
    EXPECT_EQ(bench.read(0x2FFF), 0xFF);
    bench.jedec(0xA0);
    bench.write(0x2011, 0x00);
    bench.wait_us(14);
    EXPECT_EQ(bench.read(0x2011), 0x00) << "the stuck bit's neighbour programs";

    // A firmware hub ends the operation itself with its program error bit.
    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    FlashModelFixture fwh("82802AB", {"stuck-bit@FFF80010"}, &unlocked);
    fwh.write(0x10, 0x40);
    fwh.write(0x10, 0x00);
    fwh.wait_us(15);
    EXPECT_EQ(fwh.read(0x10), 0x90);
    fwh.write(0, 0xFF);
    EXPECT_EQ(fwh.read(0x10), 0x01);
}

bool toggling(FlashModelFixture& bench, uint32_t offset) {
    return ((bench.read(offset) ^ bench.read(offset)) & 0x40) != 0;
}

// A bit that will not program, on each kind of JEDEC part. The AMD-type
// embedded algorithm retries until its limit, then raises DQ5 and toggles
// DQ6 until a reset. The SST and W49F parts program on a fixed timer (SST:
// "completed within 20 us"; W49F002U: "50 us max") and then read the byte
// as it took. A profile's setting stands in for a part without a source.
TEST(FlashFaults, AStuckBitEndsAsTheKindOfPartDoes) {
    sim::FlashSettings dq5;
    dq5.failed_program = sim::FailedProgram::dq5_until_reset;
    sim::FlashSettings timed;
    timed.failed_program = sim::FailedProgram::reads_back_wrong;
    struct Case {
        const char* part;
        const sim::FlashSettings* settings;
        bool dq5_until_reset;
        uint64_t max_program_us;  // the datasheet's bound where the kind has one
    };
    const Case cases[] = {
        {"AM29F002T", nullptr, true, 0},     {"M29F002T", nullptr, true, 0},
        {"MBM29F040C", nullptr, true, 0},    {"SST39SF020", nullptr, false, 20},
        {"SST49LF004A", nullptr, false, 20}, {"W49F002U", nullptr, false, 50},
        {"W49V002FA", &dq5, true, 0},        {"AM29F002T", &timed, false, 50},
    };
    for (const Case& c : cases) {
        sim::FlashSettings unlocked = c.settings ? *c.settings : sim::FlashSettings{};
        unlocked.lock_power_up = 0x00;
        FlashModelFixture probe(c.part);
        const uint32_t address = probe.base + 0x2010;
        char fault[32];
        std::snprintf(fault, sizeof fault, "stuck-bit@%08X:3", address);
        FlashModelFixture bench(c.part, {fault}, &unlocked);
        const std::string where = std::string(c.part) + (c.settings ? " (profile)" : "");
        bench.jedec(0xA0);
        bench.write(0x2010, 0x00);
        EXPECT_TRUE(toggling(bench, 0x2010)) << where << ": busy at first";
        if (c.dq5_until_reset) {
            bench.wait_us(1'000'000);
            EXPECT_EQ(bench.read(0x2010) & 0x20, 0x20) << where << ": DQ5";
            EXPECT_TRUE(toggling(bench, 0x2010)) << where << ": toggling past the limit";
            bench.jedec(0xA0);
            bench.write(0x2011, 0x00);
            bench.write(0, 0xF0);
            EXPECT_NE(bench.read(0x2011), 0x00) << where << ": no program before the reset";
        } else {
            bench.wait_us(c.max_program_us);
            EXPECT_FALSE(toggling(bench, 0x2010)) << where << ": done in its time";
        }
        EXPECT_EQ(bench.read(0x2010), 0x08) << where << ": bit 3 stays 1";
        bench.jedec(0xA0);
        bench.write(0x2011, 0x00);
        bench.wait_us(100);
        EXPECT_EQ(bench.read(0x2011), 0x00) << where << ": programs again";
    }
}

TEST(FlashFaults, AFaultThePartCannotShowIsRefused) {
    struct Case {
        const char* part;  // "": a plain ROM
        const char* fault;
    };
    const Case cases[] = {
        {"SST39SF020", "stuck-bit@FFF00000"},
        {"SST39SF020", "fwh-status@0x10"},
        {"SST39SF020", "locked-block@0"},
        {"82802AB", "locked-block@8"},
        {"SST49LF002A", "locked-block@16"},
        {"", "erase-hang"},
        {"", "program-hang"},
    };
    for (const Case& c : cases) {
        sim::Board board = sim::default_board();
        if (*c.part)
            sim::set_board_part(board, c.part);
        else
            board.flash.part.clear();
        board.faults = {c.fault};
        EXPECT_THROW(sim_test::make_pc(board), sim::BoardError) << c.part << " " << c.fault;
    }
    sim::Board fits = sim::default_board();
    sim::set_board_part(fits, "SST49LF002A");
    fits.faults = {"locked-block@15", "stuck-bit@FFFC0000"};
    EXPECT_NO_THROW(sim_test::make_pc(fits));
}

TEST(PowerLoss, StopsTheRunAtItsCycleAndLeavesTheOperationUndefined) {
    // The sector erase is six write cycles; power fails at cycle N.
    struct Case {
        uint64_t at_cycle;
        bool erase_started;
    };
    for (const Case c : {Case{6, false}, Case{8, true}}) {
        FlashModelFixture bench("SST39SF020", {"power-loss@" + std::to_string(c.at_cycle)});
        const auto stop = stop_of([&] {
            sector_erase(bench, 0x3000);
            bench.read(0);
            bench.read(0);
        });
        ASSERT_TRUE(stop.has_value());
        EXPECT_EQ(stop->end, sim::RunEnd::power_loss);
        EXPECT_EQ(bench.pc->bus_cycles(), c.at_cycle);
        const std::vector<uint8_t>& a = bench.array();
        unsigned erased = 0, old = 0;
        for (uint32_t o = 0x3000; o < 0x4000; ++o) {
            erased += a[o] == 0xFF;
            old += a[o] == pattern_byte(o);
        }
        if (c.erase_started) {
            EXPECT_LT(erased, 0x100u) << "an erase cut short is not an erase";
            EXPECT_LT(old, 0x100u) << "nor the old data";
        } else {
            EXPECT_EQ(old, 0x1000u) << "the cycle that lost power never happened";
        }
        EXPECT_EQ(a[0x2FFF], pattern_byte(0x2FFF));
        EXPECT_EQ(a[0x4000], pattern_byte(0x4000));
    }
}

TEST(PowerLoss, APageWriteCycleUnderWayLeavesItsPageUndefined) {
    // AA,55,A0 and one byte are four cycles; the page's write cycle starts
    // when the load window passes, and power fails at the next cycle.
    for (const bool loading : {true, false}) {
        FlashModelFixture bench("W29C040", {"power-loss@5"});
        bench.jedec(0xA0);
        bench.write(0x1210, 0x11);
        if (!loading) bench.wait_us(300);
        EXPECT_TRUE(stop_of([&] { bench.read(0); }).has_value());
        unsigned old = 0;
        for (uint32_t o = 0x1200; o < 0x1300; ++o) old += bench.array()[o] == pattern_byte(o);
        if (loading) {
            EXPECT_EQ(old, 0x100u) << "a page still loading never reached the cells";
        } else {
            EXPECT_LT(old, 0x10u);
        }
        EXPECT_EQ(bench.array()[0x1300], pattern_byte(0x1300));
    }
}

TEST(FlashReport, CountsOperationsPerUnitAndSaysWhetherIdModeWasLeft) {
    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    FlashModelFixture bench("SST49LF004A", {}, &unlocked);
    bench.jedec(0x80);
    bench.write(0x5555, 0xAA);
    bench.write(0x2AAA, 0x55);
    bench.write(0x10000, 0x50);  // one 64 KiB block
    bench.wait_us(18'000);
    for (uint32_t o : {0x10000u, 0x10001u, 0x1F000u}) {
        bench.jedec(0xA0);
        bench.write(o, 0x00);
        bench.wait_us(14);
    }
    bench.jedec(0x90);
    const nlohmann::json r = sim::make_report(bench.pc->board(), {}, bench.pc->end_state());
    EXPECT_EQ(r["flash_part"], "SST49LF004A");
    EXPECT_EQ(r["flash_id_mode_left"], true);
    EXPECT_EQ(r["erase_operations"], 1);
    EXPECT_EQ(r["program_operations"], 3);
    EXPECT_EQ(r["bus_cycles"], bench.pc->bus_cycles());
    const nlohmann::json& units = r["units"];
    ASSERT_EQ(units.size(), 128u);
    EXPECT_EQ(units[0]["address"], "FFF80000");
    EXPECT_EQ(units[16]["address"], "FFF90000");
    for (unsigned u = 15; u <= 32; ++u)
        EXPECT_EQ(units[u]["erased"], u >= 16 && u < 32 ? 1 : 0) << u;
    EXPECT_EQ(units[16]["programmed"], 2);
    EXPECT_EQ(units[31]["programmed"], 1);
    EXPECT_EQ(units[17]["programmed"], 0);
}

}  // namespace
