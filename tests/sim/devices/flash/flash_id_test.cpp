// What every flash part model reads in ID mode, entered with its own command
// addressing, and what it reads when the unlock cycles miss the addresses it
// decodes; how it leaves ID mode.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/devices/flash/flash_model.h"
#include "support/flash_model_fixture.h"

using sim_test::FlashModelFixture;
using sim_test::pattern_byte;

namespace {

// How a part leaves ID mode. The test expects a bare F0h to work for either and short_reset alike.
// A long_reset part stays until F0h follows the unlock cycles, and a single_write part leaves on
// FFh.
enum Reset { either, short_reset, long_reset, single_write };

struct IdCase {
    const char* part;
    uint16_t u1, u2;  // JEDEC unlock offsets (0, 0: single-write commands)
    Reset reset;
    // Most cases need only offsets 0 and 1. Where the code at offset 0 is 7Fh, the JEDEC
    // continuation code, some cases also read 100h and up, where the further codes are.
    std::vector<std::pair<uint32_t, uint8_t>> reads;  // offset -> byte in ID mode
};

// The codes as the datasheets give them.
const IdCase id_cases[] = {
    {"AM29F002T", 0x555, 0x2AA, either, {{0, 0x01}, {1, 0xB0}, {2, 0x00}}},
    {"AM29F002BXT", 0x555, 0x2AA, either, {{0, 0x01}, {1, 0xDC}}},
    {"M29F002T", 0x555, 0xAAA, either, {{0, 0x20}, {1, 0xB0}}},
    {"SST39SF020", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0xB6}, {2, 0x00}}},
    {"SST39VF020", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0xD6}}},
    {"SST39LF020", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x76}}},
    {"SST39SF040", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0xB7}}},
    {"SST39VF040", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0xD7}}},
    {"SST49LF020", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x61}}},
    {"SST49LF002A", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x57}}},
    {"SST49LF004A", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x60}}},
    {"SST49LF004", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x58}}},
    {"SST49LF040", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x51}}},
    {"SST49LF040B", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x50}}},
    {"SST49LF080-53", 0x5555, 0x2AAA, either, {{0, 0xBF}, {1, 0x53}}},
    {"SST28SF040A", 0, 0, single_write, {{0, 0xBF}, {1, 0x04}}},
    {"AT49F002T", 0x5555, 0x2AAA, either, {{0, 0x1F}, {1, 0x08}}},
    {"MX29F002T", 0x555, 0x2AA, either, {{0, 0xC2}, {1, 0xB0}}},
    {"MX29F022T", 0x555, 0x2AA, either, {{0, 0xC2}, {1, 0x36}}},
    {"A29002T", 0x555, 0x2AA, either, {{0, 0x37}, {1, 0x8C}, {2, 0x00}, {3, 0x7F}}},
    {"A29040B", 0x555, 0x2AA, short_reset, {{0, 0x37}, {1, 0x86}}},
    {"PM29F002T", 0x555, 0x2AA, either, {{0, 0x9D}, {1, 0x1D}}},
    {"PM29F002B-5D", 0x5555, 0x2AAA, either, {{0, 0x9D}, {1, 0x5D}}},
    {"PM49FL004", 0x5555, 0x2AAA, either, {{0, 0x9D}, {1, 0x6E}}},
    {"F49B002UA", 0x5555, 0x2AAA, either, {{0, 0x8C}, {1, 0x00}}},
    {"HY29F002T", 0x5555, 0x2AAA, either, {{0, 0xAD}, {1, 0xB0}}},
    {"HY29F040A", 0x555, 0x2AA, either, {{0, 0xAD}, {1, 0xA4}}},
    {"BM29F040", 0x5555, 0x2AAA, either, {{0, 0xAD}, {1, 0x40}}},
    {"AM29F040", 0x5555, 0x2AAA, either, {{0, 0x01}, {1, 0xA4}}},
    {"AM29F040B", 0x555, 0x2AA, short_reset, {{0, 0x01}, {1, 0xA4}}},
    {"MX29F040", 0x555, 0x2AA, short_reset, {{0, 0xC2}, {1, 0xA4}}},
    {"MBM29F040C", 0xAAA, 0x555, either, {{0, 0x04}, {1, 0xA4}}},
    {"MBM29F400TC", 0xAAA, 0x555, either, {{0, 0x04}, {1, 0x00}, {2, 0xD2}}},
    {"EN29F002T", 0x555, 0xAAA, either, {{0, 0x7F}, {1, 0x7F}, {0x100, 0x1C}, {0x101, 0x92}}},
    {"EN29F040A", 0x555, 0xAAA, either, {{0, 0x7F}, {1, 0x7F}, {0x100, 0x1C}, {0x101, 0x04}}},
    {"W49V002FA", 0x5555, 0x2AAA, either, {{0, 0xDA}, {1, 0x32}}},
    {"W49V002A", 0x5555, 0x2AAA, either, {{0, 0xDA}, {1, 0xB0}}},
    {"W49F002U", 0x5555, 0x2AAA, either, {{0, 0xDA}, {1, 0x0B}}},
    {"W39V040FA", 0x5555, 0x2AAA, either, {{0, 0xDA}, {1, 0x34}, {0x7FFF2, 0x00}}},
    {"W29C020", 0x5555, 0x2AAA, long_reset, {{0, 0xDA}, {1, 0x45}}},
    {"W29C040", 0x5555, 0x2AAA, long_reset, {{0, 0xDA}, {1, 0x46}}},
    {"V29C51002T", 0x5555, 0x2AAA, either, {{0, 0x40}, {1, 0x02}}},
    {"V29LC51002", 0x5555, 0x2AAA, either, {{0, 0x40}, {1, 0x82}}},
    {"V29C51004T", 0x5555, 0x2AAA, either, {{0, 0x40}, {1, 0x03}}},
    {"S29C51004T", 0x5555, 0x2AAA, either, {{0, 0x42}, {1, 0x03}}},
    {"IM29F002T", 0x5555, 0x2AAA, either, {{0, 0x7F}, {1, 0xA1}}},
    {"IM29F004T", 0x5555, 0x2AAA, either, {{0, 0x7F}, {1, 0xAF}, {0x100, 0x1F}}},
    {"MEGAWIN-9794", 0x5555, 0x2AAA, either, {{0, 0x97}, {1, 0x94}}},
    {"GTK35LV020", 0x5555, 0x2AAA, either, {{0, 0x9B}, {1, 0x01}}},
    {"GTK35LV040", 0x5555, 0x2AAA, either, {{0, 0x9B}, {1, 0x84}}},
    {"82802AB", 0, 0, single_write, {{0, 0x89}, {1, 0xAD}}},
    {"82802AC", 0, 0, single_write, {{0, 0x89}, {1, 0xAC}}},
    {"M50FW040", 0, 0, single_write, {{0, 0x20}, {1, 0x2C}}},
    {"M50FW080", 0, 0, single_write, {{0, 0x20}, {1, 0x2D}}},
    {"M50LPW040", 0, 0, single_write, {{0, 0x20}, {1, 0x26}}},
    {"ST-FWH-3C", 0, 0, single_write, {{0, 0x20}, {1, 0x3C}}},
};

// Unlock offsets that miss what a part with these offsets decodes.
std::pair<uint16_t, uint16_t> missing_unlock(uint16_t u1, uint16_t u2) {
    if (u1 == 0x5555) return {0x555, 0x2AA};  // A14-A11 matter
    if (u2 == 0x2AA) return {0xAAA, 0x555};   // AAAh folds to 2AAh on A10-A0, not to 555h
    // Reached by the 555h/AAAh and AAAh/555h parts. For the first kind the second cycle misses, as
    // 2AAh lacks A11; for the second kind the first cycle already misses.
    return {0x555, 0x2AA};
}

// Each part goes through a failed entry, a proper entry, its codes and its exit. The same offsets
// are read as array data first and as codes later, so a change between the two can only come from
// the command.
TEST(FlashId, EveryModelHasItsCodesInIdModeAndLeavesItByItsOwnReset) {
    for (const IdCase& c : id_cases) {
        SCOPED_TRACE(c.part);
        FlashModelFixture bench(c.part);
        // Single-write parts have no unlock addresses to miss, so one 90h puts them in ID mode and
        // the failed entry is left out.
        if (c.reset != single_write) {
            const auto [w1, w2] = missing_unlock(c.u1, c.u2);
            bench.jedec(w1, w2, 0x90);
            EXPECT_FALSE(bench.part().in_id_mode()) << "wrong unlock addresses";
            for (const auto& [offset, code] : c.reads)
                EXPECT_EQ(bench.read(offset), pattern_byte(offset)) << std::hex << offset;
            bench.jedec(c.u1, c.u2, 0x90);
        } else {
            bench.write(0, 0x90);
        }
        bench.wait_us(10);  // the slowest part's switch time
        EXPECT_TRUE(bench.part().in_id_mode());
        for (const auto& [offset, code] : c.reads) {
            EXPECT_EQ(bench.read(offset), code) << std::hex << offset;
            // Only the low address bits select a code: it repeats higher up.
            if (offset < 0x200) {
                // 20000h sets A17 alone, which stays inside even a 256 KiB part. The limit of 200h
                // keeps out the status byte at 7FFF2h, which is tied to its own address.
                EXPECT_EQ(bench.read(0x20000 + offset), code) << std::hex << offset;
            }
        }
        if (c.reset == single_write) {
            bench.write(0, 0xFF);
        } else {
            // 1234h is no unlock address, so this is F0h with nothing before it.
            bench.write(0x1234, 0xF0);
            // There is no wait before this check. The flag follows the command at once, even on
            // the W49V002 parts, whose reads change only 10 us later.
            EXPECT_EQ(bench.part().in_id_mode(), c.reset == long_reset) << "bare F0";
            // This is the exit that counts for the long_reset parts. The others are already out,
            // and the sequence must leave them reading the array.
            bench.jedec(c.u1, c.u2, 0xF0);
        }
        bench.wait_us(10);
        EXPECT_FALSE(bench.part().in_id_mode());
        EXPECT_EQ(bench.read(0), pattern_byte(0));
        EXPECT_EQ(bench.read(1), pattern_byte(1));
    }
}

// Guards the table: a model added to flash_models without an ID case fails here by name. The model
// list ends at the entry whose name is null.
TEST(FlashId, EveryModelIsInTheTableAbove) {
    std::set<std::string> tested;
    for (const IdCase& c : id_cases) tested.insert(c.part);
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m)
        EXPECT_TRUE(tested.count(m->name)) << m->name << " has no ID case";
}

TEST(FlashId, PartsDecodeOnlyTheirCommandAddressBits) {
    // A 555/2AA part on A10-A0 takes 5555h/2AAAh and 555h/AAAh as its own;
    // a 5555/2AAA part on A14-A0 takes the unlock anywhere in any 32 KiB.
    struct Case {
        const char* part;
        uint16_t u1, u2;
        bool enters;
    };
    // On A10-A0, 5555h is 555h and 2AAAh is 2AAh, so the AM29F040B takes them. On A14-A0, D555h is
    // 5555h and AAAAh is 2AAAh, so the SST39SF020 does too. The AM29F040 needs A14 and A12, which
    // 555h lacks.
    const Case cases[] = {
        {"AM29F040B", 0x5555, 0x2AAA, true}, {"AM29F040B", 0x555, 0xAAA, true},
        {"A29002T", 0x5555, 0x2AAA, false},  // A11 decoded: 2AAAh is AAAh
        {"AM29F040", 0x555, 0x2AA, false},   {"SST39SF020", 0xD555, 0xAAAA, true},
        {"EN29F002T", 0x5555, 0x2AAA, true},  // 555h/AAAh on A11-A0
    };
    for (const Case& c : cases) {
        FlashModelFixture bench(c.part);
        bench.jedec(c.u1, c.u2, 0x90);
        EXPECT_EQ(bench.part().in_id_mode(), c.enters) << c.part << " " << std::hex << c.u1;
    }
}

// Two ways to spoil the sequence. In the first, the stray write drops the AAh already taken, so
// the 55h and 90h that follow have nothing to continue. In the second, the cycles are in order but
// the command comes at the wrong address.
TEST(FlashId, AStrayCycleStartsTheSequenceOver) {
    FlashModelFixture bench("SST39SF020");
    bench.write(0x5555, 0xAA);
    bench.write(0x1000, 0x00);  // stray
    bench.write(0x2AAA, 0x55);
    bench.write(0x5555, 0x90);
    EXPECT_FALSE(bench.part().in_id_mode());
    // Starts from a new AAh, so the second attempt does not depend on what the first one left
    // behind.
    bench.write(0x5555, 0xAA);
    bench.write(0x2AAA, 0x55);
    bench.write(0x2AAA, 0x90);  // the command at the second unlock offset
    EXPECT_FALSE(bench.part().in_id_mode());
}

// The W49V002 parts need 10 us to enter ID mode after the autoselect and to
// leave it after the reset; a read before that still answers as before the
// command. Each read starts the given time after the command's cycle.
TEST(FlashId, W49V002PartsSwitchIdModeOnlyAfterTenMicroseconds) {
    for (const char* part : {"W49V002FA", "W49V002A"}) {
        const uint8_t device = std::string(part) == "W49V002FA" ? 0x32 : 0xB0;
        // 9 and 10 us lie on either side of the switch time. At 9 the read must still give the old
        // answer, at 10 the new one.
        for (const uint64_t us : {9, 10}) {
            const bool settled = us >= 10;
            // Entering and leaving use separate parts, so the time spent on one does not count
            // towards the other.
            FlashModelFixture entering(part);
            entering.jedec(0x90);
            entering.wait_us(us);
            EXPECT_EQ(entering.read(1), settled ? device : pattern_byte(1))
                << part << ": " << us << " us after the autoselect";

            FlashModelFixture leaving(part);
            leaving.jedec(0x90);
            // Waits out the full entry time first, so that the reset starts from a part that
            // really answers with its codes.
            leaving.wait_us(10);
            // Stops the test if ID mode was never reached, since the checks after the reset would
            // then prove nothing.
            ASSERT_EQ(leaving.read(0), 0xDA) << part;
            leaving.jedec(0xF0);
            leaving.wait_us(us);
            EXPECT_EQ(leaving.read(1), settled ? pattern_byte(1) : device)
                << part << ": " << us << " us after the reset";
        }
    }
    sim::FlashSettings at_once;
    // The setting replaces the model's own 10 us, so the read straight after the command already
    // gives the code.
    at_once.id_settle_us = 0;
    FlashModelFixture bench("W49V002FA", {}, &at_once);
    bench.jedec(0x90);
    EXPECT_EQ(bench.read(0), 0xDA) << "a profile's switch time of 0";
}

TEST(FlashId, BootBlockStatusByteShowsThePins) {
    sim::FlashSettings settings;
    // The ID table reads 00h at 7FFF2h with default settings. With this pin active the same byte
    // has bit 2 set, which gives 04h.
    settings.tbl_active = true;
    FlashModelFixture bench("W39V040FA", {}, &settings);
    bench.jedec(0x90);
    EXPECT_EQ(bench.read(0x7FFF2), 0x04);
}

TEST(FlashId, AReadAtABaseMeantForALargerPartAliases) {
    // A 256 KiB part decodes A17-A0: at FFF80000h the bridge's decode
    // reaches the same part, whose byte 0 answers.
    FlashModelFixture bench("SST39SF020");
    // FFF80000h + 1234h is FFF81234h. Its low 18 bits are 01234h, so the byte at that offset
    // answers.
    for (uint32_t offset : {0x0u, 0x1234u, 0x3FFFFu})
        EXPECT_EQ(bench.pc->flat_read8(0xFFF80000 + offset), pattern_byte(offset));
    // Writes alias in the same way: the low bits of FFF85555h and FFF82AAAh are the part's own
    // unlock offsets, so the command sequence works at the lower base too.
    bench.pc->flat_write8(0xFFF85555, 0xAA);
    bench.pc->flat_write8(0xFFF82AAA, 0x55);
    bench.pc->flat_write8(0xFFF85555, 0x90);
    EXPECT_EQ(bench.pc->flat_read8(0xFFF80000), 0xBF);
    EXPECT_EQ(bench.pc->flat_read8(0xFFF80001), 0xB6);
}

TEST(FlashId, GtkProtectionRegisterAnswersItsCycles) {
    sim::FlashSettings settings;
    settings.gtk_register = 0x81;
    FlashModelFixture bench("GTK35LV020", {}, &settings);
    // C0h arms a single read of the register at offset 4. The second read must give the array byte
    // again.
    bench.jedec(0xC0);
    EXPECT_EQ(bench.read(4), 0x81);
    EXPECT_EQ(bench.read(4), pattern_byte(4)) << "one read only";
    // 51h makes the next write to offset 4 go to the register. It takes another C0h to read the
    // new value back.
    bench.jedec(0x51);
    bench.write(4, 0x00);
    bench.jedec(0xC0);
    EXPECT_EQ(bench.read(4), 0x00);
    // A part without the register must ignore C0h and go on reading its array at offset 4.
    FlashModelFixture plain("SST39SF020");
    plain.jedec(0xC0);
    EXPECT_EQ(plain.read(4), pattern_byte(4)) << "not a GTK part";
}

}  // namespace
