// Erase and program inside the part models: each part's own erase layout,
// programming that only clears bits, the status reads while busy, the
// datasheet busy times, the firmware-hub status register and the page write.
#include <gtest/gtest.h>

#include "sim/devices/flash/page_write_part.h"
#include "support/flash_model_fixture.h"

using sim_test::FlashModelFixture;
using sim_test::pattern_byte;

namespace {

constexpr uint32_t K = 1024;

// The names stand for command sequences, not sizes. A sector erase ends in 30h and a block erase
// in 50h; how much either one clears depends on the part.
enum class Erase { sector, block, chip, fwh_block, sst28_sector, sst28_chip };

// Issues the erase; `address` is the offset in the part.
void erase(FlashModelFixture& bench, Erase kind, uint32_t address) {
    const sim::FlashModel& m = bench.part().model();
    switch (kind) {
        case Erase::sector:
        case Erase::block:
        case Erase::chip:
            // The erase set-up is itself an unlocked command. It takes a second unlock pair before
            // the final byte, six write cycles in total. The addresses come from the part's model,
            // so one helper serves parts with different unlock offsets.
            bench.jedec(0x80);
            bench.write(m.addressing.unlock1, 0xAA);
            bench.write(m.addressing.unlock2, 0x55);
            // A chip erase sends its final byte to the first unlock address, as it needs no unit.
            // The other two send theirs to an address inside the unit to erase.
            if (kind == Erase::chip)
                bench.write(m.addressing.unlock1, 0x10);
            else
                bench.write(address, kind == Erase::sector ? 0x30 : 0x50);
            return;
        case Erase::fwh_block:
        case Erase::sst28_sector:
            // Two cycles without an unlock: 20h sets the erase up and D0h confirms it, both at an
            // address in the unit. Any other second byte would not start the erase.
            bench.write(address, 0x20);
            bench.write(address, 0xD0);
            return;
        case Erase::sst28_chip:
            bench.write(address, 0x30);
            bench.write(address, 0x30);
            return;
    }
}

// The SST28 part lifts its software data protection through seven reads in a fixed order, with no
// write at all. It has to come before the erase command.
void unprotect_sst28(FlashModelFixture& bench) {
    for (uint32_t o : {0x1823u, 0x1820u, 0x1822u, 0x0418u, 0x041Bu, 0x0419u, 0x041Au})
        bench.read(0x70000 + o);
}

// Builds a fresh part for each case, starts one erase, then checks four things in turn: the status
// while busy, the moment it ends, the bytes inside the unit and just outside it, and the return to
// array reads.
TEST(FlashErase, EachPartErasesItsOwnUnitInItsDatasheetTime) {
    struct Case {
        const char* part;
        Erase kind;
        uint32_t address;  // anywhere in the unit
        uint32_t first, size;
        uint64_t busy_us;
    };
    // Many addresses lie inside the unit instead of at its start, so the model has to find the
    // unit itself. 12345h belongs to the unit at 12000h with 4 KiB sectors, at 12200h with
    // 512-byte ones and at 12300h with 256-byte ones.
    const Case cases[] = {
        // T-boot: 64K x 3, 32K, 8K x 2, 16K.
        {"AM29F002T", Erase::sector, 0x2ABCD, 0x20000, 64 * K, 1'000'000},
        {"AM29F002T", Erase::sector, 0x31000, 0x30000, 32 * K, 1'000'000},
        {"AM29F002T", Erase::sector, 0x3A000, 0x3A000, 8 * K, 1'000'000},
        {"AM29F002T", Erase::sector, 0x3FFFF, 0x3C000, 16 * K, 1'000'000},
        // W-boot: 128K, 96K, 8K x 2, 16K.
        {"AT49F002T", Erase::sector, 0x1FFFF, 0x00000, 128 * K, 1'000'000},
        {"AT49F002T", Erase::sector, 0x20000, 0x20000, 96 * K, 1'000'000},
        {"PM29F002T", Erase::sector, 0x39000, 0x38000, 8 * K, 50'000},
        {"SST39SF020", Erase::sector, 0x12345, 0x12000, 4 * K, 18'000},
        {"SST39SF020", Erase::chip, 0, 0, 256 * K, 70'000},
        {"SST49LF020", Erase::block, 0x12345, 0x10000, 16 * K, 18'000},
        {"SST49LF004A", Erase::block, 0x12345, 0x10000, 64 * K, 18'000},
        // The W39V040FA erases 4 KiB with 50 and 64 KiB with 30.
        {"W39V040FA", Erase::block, 0x12345, 0x12000, 4 * K, 50'000},
        {"W39V040FA", Erase::sector, 0x12345, 0x10000, 64 * K, 50'000},
        {"V29C51002T", Erase::sector, 0x12345, 0x12200, 512, 18'000},
        {"V29C51004T", Erase::sector, 0x12345, 0x12000, 1 * K, 18'000},
        {"AM29F040B", Erase::sector, 0x7FFFF, 0x70000, 64 * K, 1'000'000},
        {"EN29F002T", Erase::chip, 0, 0, 256 * K, 8'000'000},
        {"SST28SF040A", Erase::sst28_sector, 0x12345, 0x12300, 256, 2'000},
        {"SST28SF040A", Erase::sst28_chip, 0, 0, 512 * K, 20'000},
        {"82802AB", Erase::fwh_block, 0x12345, 0x10000, 64 * K, 1'000'000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " at " + std::to_string(c.address));
        sim::FlashSettings unlocked;
        // A power-up lock value of 0 goes to all the cases, so that block locks do not stop the
        // erase on the parts that have them.
        unlocked.lock_power_up = 0x00;
        FlashModelFixture bench(c.part, {}, &unlocked);
        if (c.kind == Erase::sst28_sector || c.kind == Erase::sst28_chip) unprotect_sst28(bench);
        erase(bench, c.kind, c.address);
        // Only the firmware-hub command pair is followed by status register reads. The SST28
        // erases also use short commands, but they report through DQ7 and DQ6 like the JEDEC
        // parts.
        const bool jedec_status = c.kind != Erase::fwh_block;
        if (jedec_status) {
            // Busy: DQ7 reads 0 and DQ6 toggles on every read, anywhere in the part.
            const uint8_t a = bench.read(c.first), b = bench.read(0x100);
            // While busy, DQ7 is the complement of the final data. An erased byte is FFh, so bit 7
            // reads 0 until the end.
            EXPECT_EQ(a & 0x80, 0);
            EXPECT_EQ((a ^ b) & 0x40, 0x40);
        } else {
            EXPECT_EQ(bench.read(c.first), 0x00) << "status: not ready";
        }
        // The wait is split to pin the end from both sides: an 18,000 us erase must still be busy
        // at 17,990 us and done 10 us later. The shortest case is 2,000 us, so the unsigned
        // subtraction cannot wrap.
        bench.wait_us(c.busy_us - 10);
        EXPECT_TRUE(bench.part().busy()) << "done before its typical time";
        bench.wait_us(10);
        EXPECT_FALSE(bench.part().busy());
        if (!jedec_status) {
            // 80h is ready with no error bit. The part goes on answering with its status until FFh
            // is written, and the array read at the end of the case depends on that.
            EXPECT_EQ(bench.read(c.first), 0x80);
            bench.write(0, 0xFF);
        }
        const std::vector<uint8_t>& a = bench.array();
        for (uint32_t o = c.first; o < c.first + c.size; ++o)
            if (a[o] != 0xFF) {
                // Stops at the first byte that fails, so a missed erase gives one message and not
                // thousands.
                ADD_FAILURE() << "not erased at " << std::hex << o;
                break;
            }
        // A unit that starts at offset 0 has no byte below it, and one that ends with the part has
        // none above. A chip erase skips both checks.
        if (c.first > 0) {
            EXPECT_EQ(a[c.first - 1], pattern_byte(c.first - 1)) << "below";
        }
        if (c.first + c.size < a.size()) {
            EXPECT_EQ(a[c.first + c.size], pattern_byte(c.first + c.size)) << "above";
        }
        // Unlike the checks on the array, this read goes through the part, so it also shows that
        // status reads are over.
        EXPECT_EQ(bench.read(c.first), 0xFF);
        EXPECT_EQ(bench.part().erase_operations(), 1u);
    }
}

TEST(FlashErase, AProfileLayoutReplacesTheModelsForAPartWithoutSource) {
    sim::FlashSettings layout;
    // Eight sectors of 32 KiB make up the 256 KiB part. 9000h falls in the second, 8000h to FFFFh,
    // so the checks sit on both edges of that sector.
    layout.sectors = {{32 * K, 8}};
    FlashModelFixture bench("IM29F002T", {}, &layout);
    erase(bench, Erase::sector, 0x9000);
    bench.wait_us(18'000);
    EXPECT_EQ(bench.array()[0x8000], 0xFF);
    EXPECT_EQ(bench.array()[0xFFFF], 0xFF);
    EXPECT_EQ(bench.array()[0x7FFF], pattern_byte(0x7FFF));
    EXPECT_EQ(bench.array()[0x10000], pattern_byte(0x10000));
}

TEST(FlashErase, CommandsAPartDoesNotHaveDoNothing) {
    // No block erase on the AMD-type part, no chip erase on the FWH-mode part.
    FlashModelFixture amd("AM29F040B");
    erase(amd, Erase::block, 0x10000);
    EXPECT_FALSE(amd.part().busy());
    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    FlashModelFixture fwh_mode("SST49LF002A", {}, &unlocked);
    erase(fwh_mode, Erase::chip, 0);
    EXPECT_FALSE(fwh_mode.part().busy());
    // The counts are unsigned, so a sum of 0 means that neither part started an erase.
    EXPECT_EQ(amd.part().erase_operations() + fwh_mode.part().erase_operations(), 0u);
    EXPECT_EQ(fwh_mode.read(0), pattern_byte(0));
}

TEST(FlashProgram, OnlyClearsBitsAndPollsWithTheDataComplement) {
    struct Case {
        const char* part;
        uint64_t busy_us;
    };
    const Case cases[] = {
        {"SST39SF020", 14}, {"AM29F002T", 8}, {"W49F002U", 35}, {"PM49FL004", 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.part);
        sim::FlashSettings unlocked;
        unlocked.lock_power_up = 0x00;
        FlashModelFixture bench(c.part, {}, &unlocked);
        const uint8_t old = pattern_byte(0x40);
        bench.jedec(0xA0);
        bench.write(0x40, 0x5A);
        const uint8_t r1 = bench.read(0x40), r2 = bench.read(0x40);
        EXPECT_EQ(r1 & 0x80, 0x80) << "DQ7 = complement of bit 7 of 5Ah";
        EXPECT_EQ((r1 ^ r2) & 0x40, 0x40) << "DQ6 toggles";
        bench.write(0x41, 0x00);  // ignored while busy
        bench.wait_us(c.busy_us);
        // Programming without an erase can only turn ones into zeros, so the result is the old
        // byte ANDed with 5Ah and not 5Ah itself.
        EXPECT_EQ(bench.read(0x40), old & 0x5A);
        EXPECT_EQ(bench.read(0x41), pattern_byte(0x41));
        // The write to 41h during the busy time must not add to the count.
        EXPECT_EQ(bench.part().program_operations(), 1u);
    }
}

TEST(FwhStatus, ReadyBitErrorBitsAndClearStatus) {
    sim::FlashSettings unlocked;
    unlocked.lock_power_up = 0x00;
    // The fault injects status bit 20h. The end of the program should then read 80h for ready plus
    // 20h, which is A0h.
    FlashModelFixture bench("M50FW040", {"fwh-status@0x20"}, &unlocked);
    // 40h sets up a byte program and the next write carries the data, here 00h for offset 30h.
    bench.write(0x30, 0x40);
    bench.write(0x30, 0x00);
    EXPECT_EQ(bench.read(0), 0x00) << "busy";
    bench.wait_us(15);
    EXPECT_EQ(bench.read(0), 0xA0) << "the injected bits when done";
    bench.write(0, 0x70);
    EXPECT_EQ(bench.read(0), 0xA0) << "error bits stay until 50h";
    bench.write(0, 0x50);
    EXPECT_EQ(bench.read(0), 0x80);
    // An erase set-up followed by anything but D0 is a command sequence error.
    bench.write(0x10000, 0x20);
    bench.write(0x10000, 0xFF);
    // B0h is 80h for ready plus both error bits, 20h and 10h. The two set together mark a bad
    // command sequence, and no erase is counted.
    EXPECT_EQ(bench.read(0), 0xB0);
    EXPECT_EQ(bench.part().erase_operations(), 0u);
    // FFh ends the status reads, so that the next read shows the programmed byte.
    bench.write(0, 0xFF);
    EXPECT_EQ(bench.read(0x30), 0x00) << "the program itself took";
    EXPECT_FALSE(bench.part().in_id_mode());
}

// The W29C040 page here is 256 bytes, 1200h to 12FFh. The byte for 1300h is dropped without
// closing the page, so the 44h that follows is still loaded.
TEST(PageWrite, LoadedBytesAreWrittenAndTheRestOfThePageBecomesErased) {
    FlashModelFixture bench("W29C040");
    bench.jedec(0xA0);
    bench.write(0x1210, 0x11);
    bench.write(0x1211, 0x22);
    bench.write(0x1300, 0x33);  // another page: not taken
    bench.write(0x12FF, 0x44);
    EXPECT_EQ(bench.array()[0x1210], pattern_byte(0x1210)) << "still loading";
    // The window is in nanoseconds, and the division may round down. The added microsecond makes
    // sure it has passed and the write cycle has begun.
    bench.wait_us(sim::PageWritePart::load_window_ns / 1000 + 1);
    const uint8_t r1 = bench.read(0), r2 = bench.read(0);
    EXPECT_EQ((r1 ^ r2) & 0x40, 0x40) << "write cycle under way";
    EXPECT_EQ(r1 & 0x80, 0x80) << "DQ7 = complement of bit 7 of the last byte, 44h";
    bench.wait_us(10'000);
    const std::vector<uint8_t>& a = bench.array();
    for (uint32_t o = 0x1200; o < 0x1300; ++o) {
        // Bytes of the page that were not loaded must read FFh, not their old pattern. Software
        // that changes part of a page has to load the rest again.
        const uint8_t want = o == 0x1210 ? 0x11 : o == 0x1211 ? 0x22 : o == 0x12FF ? 0x44 : 0xFF;
        EXPECT_EQ(a[o], want) << std::hex << o;
    }
    EXPECT_EQ(a[0x1300], pattern_byte(0x1300));
    EXPECT_EQ(a[0x11FF], pattern_byte(0x11FF));
    // The whole page counts as one program operation, however many bytes were loaded.
    EXPECT_EQ(bench.part().program_operations(), 1u);
}

// 300 us is longer than the load window, so the write cycle begins with one byte loaded. 101h is
// in the same page and ends as FFh: neither the late 02h nor the old byte remains.
TEST(PageWrite, ALoadGapEndsThePageAndTheNextByteIsNotTaken) {
    FlashModelFixture bench("W29C020");
    bench.jedec(0xA0);
    bench.write(0x100, 0x01);
    bench.wait_us(300);
    bench.write(0x101, 0x02);  // after the window: the write cycle has begun
    bench.wait_us(10'000);
    EXPECT_EQ(bench.array()[0x100], 0x01);
    EXPECT_EQ(bench.array()[0x101], 0xFF);
    EXPECT_EQ(bench.array()[0x17F], 0xFF) << "128-byte page";
    // 180h is the first byte of the next 128-byte page and keeps its pattern.
    EXPECT_EQ(bench.array()[0x180], pattern_byte(0x180));
}

TEST(PageWrite, ChipEraseAndNoByteProgramWithoutTheSequence) {
    FlashModelFixture bench("W29C040");
    bench.write(0x10, 0x00);  // a bare write is not a program
    EXPECT_EQ(bench.array()[0x10], pattern_byte(0x10));
    erase(bench, Erase::chip, 0);
    bench.wait_us(50'000);
    EXPECT_EQ(bench.array()[0x10], 0xFF);
    // 7FFFFh is the last byte of the 512 KiB part, so the erase is checked at its far end too.
    EXPECT_EQ(bench.array()[0x7FFFF], 0xFF);
}

}  // namespace
