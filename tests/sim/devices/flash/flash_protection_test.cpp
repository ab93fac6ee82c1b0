// Write protection inside the flash parts: the lock registers of firmware
// hub and LPC parts in the register space below the array, lock-down, the
// locked-block fault, and the SST 28SF040's read-sequence protection.
#include <gtest/gtest.h>

#include "support/flash_model_fixture.h"

using sim_test::FlashModelFixture;
using sim_test::pattern_byte;

namespace {

// Sets up a simulated machine around one flash part at a time, sends it command cycles and lock
// register accesses, and checks from the array and the status which of them took effect. The first
// tests follow lock registers through unlocking and lock-down, and later ones show the same locks
// refusing program and erase. Settings handed to the fixture give other power-up locks, a
// protected top block or a locked boot block. The last two tests cover chipset decoding of the
// registers and protection switched by reads alone.
struct LockCase {
    const char* part;
    uint32_t first_register;  // physical address of block 0's lock register
    unsigned count;
    uint32_t step;
};

const LockCase lock_cases[] = {
    {"SST49LF002A", 0xFFBC0002, 16, 0x4000}, {"SST49LF004A", 0xFFB80002, 8, 0x10000},
    {"SST49LF040B", 0xFFB80002, 8, 0x10000}, {"PM49FL004", 0xFFB80002, 8, 0x10000},
    {"W39V040FA", 0xFFB80002, 8, 0x10000},   {"82802AB", 0xFFB80002, 8, 0x10000},
    {"M50FW080", 0xFFB00002, 16, 0x10000},   {"ST-FWH-3C", 0xFF780002, 8, 0x10000},
};

TEST(FlashLocks, RegistersPowerUpWriteLockedAndLockDownHoldsUntilReset) {
    for (const LockCase& c : lock_cases) {
        SCOPED_TRACE(c.part);
        FlashModelFixture bench(c.part);
        sim::Pc& pc = *bench.pc;
        for (unsigned k = 0; k < c.count; ++k) {
            const uint32_t reg = c.first_register + k * c.step;
            EXPECT_EQ(pc.flat_read8(reg), 0x01) << k;
            EXPECT_EQ(pc.flat_read8(reg + 1), 0xFF) << "no register beside it";
            pc.flat_write8(reg, 0x00);
            EXPECT_EQ(pc.flat_read8(reg), 0x00) << k;
        }
        // The loop left these registers at 00, so a repeat must read 00 as well. For SST49LF002A
        // the address is 0xFFBC0002 - 16 * 0x4000 = 0xFFB80002, one part size lower.
        EXPECT_EQ(pc.flat_read8(c.first_register - c.count * c.step), 0x00)
            << "the registers repeat below, on the part's own address lines";
        // Bit 0 locks writes and bit 1 freezes the register, so the 00 that follows is dropped and
        // 03 still reads back.
        pc.flat_write8(c.first_register, 0x03);
        pc.flat_write8(c.first_register, 0x00);
        EXPECT_EQ(pc.flat_read8(c.first_register), 0x03) << "lock-down";
        EXPECT_EQ(bench.array()[0], pattern_byte(0)) << "register cycles leave the array alone";
    }
}

TEST(FlashLocks, PartsWithoutRegistersAnswerWithTheirArray) {
    FlashModelFixture bench("SST49LF040");
    EXPECT_EQ(bench.pc->flat_read8(0xFFB80002), pattern_byte(2));
}

TEST(FlashLocks, AWriteLockedBlockRefusesProgramAndErase) {
    // Firmware hub: status bit 1 with the operation's error bit; nothing changes.
    FlashModelFixture fwh("82802AB");
    fwh.write(0x10, 0x40);
    fwh.write(0x10, 0x00);
    // 92h is ready (80h), program error (10h) and block locked (02h); the erase below gives A2h,
    // with 20h as its error bit.
    EXPECT_EQ(fwh.read(0x10), 0x92);
    // Error bits stay set until 50h clears them; without it the erase status would still carry
    // 10h.
    fwh.write(0, 0x50);
    fwh.write(0x20, 0x20);
    fwh.write(0x20, 0xD0);
    EXPECT_EQ(fwh.read(0), 0xA2);
    fwh.write(0, 0xFF);
    EXPECT_EQ(fwh.read(0x10), pattern_byte(0x10));
    EXPECT_EQ(fwh.part().erase_operations() + fwh.part().program_operations(), 0u);
    // Unlocked, the same program takes.
    fwh.pc->flat_write8(0xFFB80002, 0x00);
    fwh.write(0, 0x50);
    fwh.write(0x10, 0x40);
    fwh.write(0x10, 0x00);
    fwh.wait_us(100);
    EXPECT_EQ(fwh.read(0x10), 0x80);
    fwh.write(0, 0xFF);
    EXPECT_EQ(fwh.read(0x10), 0x00);

    // An LPC part with JEDEC commands ignores them on a locked block.
    FlashModelFixture lpc("SST49LF004A");
    lpc.jedec(0xA0);
    lpc.write(0x10, 0x00);
    EXPECT_EQ(lpc.read(0x10), pattern_byte(0x10));
    lpc.pc->flat_write8(0xFFB80002, 0x00);
    lpc.jedec(0xA0);
    lpc.write(0x10, 0x00);
    lpc.wait_us(100);
    EXPECT_EQ(lpc.read(0x10), 0x00);
}

TEST(FlashLocks, ProfileLocksPinsAndTheLockedBlockFault) {
    sim::FlashSettings settings;
    settings.lock_power_up = 0x00;
    // Block 7 answers at 0xFFB80002 + 7 * 0x10000 = 0xFFBF0002, and its 03 overrides the unlocked
    // power-up value.
    settings.locks = {{7, 0x03}};
    FlashModelFixture bench("SST49LF004A", {"locked-block@2"}, &settings);
    sim::Pc& pc = *bench.pc;
    EXPECT_EQ(pc.flat_read8(0xFFB80002), 0x00);
    EXPECT_EQ(pc.flat_read8(0xFFBF0002), 0x03) << "left locked down";
    pc.flat_write8(0xFFBA0002, 0x00);
    EXPECT_EQ(pc.flat_read8(0xFFBA0002), 0x01) << "the fault keeps block 2 locked";

    sim::FlashSettings pins;
    // With the registers powering up unlocked, the refusal at 0x7FFF0 has to come from the pin;
    // that offset lies in the top 64 KiB block, 0x70000 to 0x7FFFF.
    pins.lock_power_up = 0x00;
    pins.tbl_active = true;
    FlashModelFixture tbl("82802AB", {}, &pins);
    tbl.write(0x7FFF0, 0x40);
    tbl.write(0x7FFF0, 0x00);
    EXPECT_EQ(tbl.read(0), 0x92) << "TBL# protects the top block";
    tbl.write(0, 0x50);
    tbl.write(0x10, 0x40);
    tbl.write(0x10, 0x00);
    tbl.wait_us(100);
    EXPECT_EQ(tbl.read(0), 0x80) << "but not the others";
}

TEST(FlashLocks, ALockedBootBlockRefusesItsSectorAndChipEraseSparesIt) {
    sim::FlashSettings settings;
    settings.boot_block_locked = true;
    FlashModelFixture bench("AT49F002T", {}, &settings);
    // An erase needs a second unlock pair after 80h; the last cycle then picks one sector (30h at
    // its address) or the whole chip (10h).
    auto erase = [&](uint32_t offset, uint8_t command) {
        bench.jedec(0x80);
        bench.write(0x5555, 0xAA);
        bench.write(0x2AAA, 0x55);
        bench.write(offset, command);
        bench.wait_us(10'000'000);
    };
    erase(0x3C000, 0x30);  // the 16 KiB boot block
    EXPECT_EQ(bench.array()[0x3C000], pattern_byte(0x3C000));
    bench.jedec(0xA0);
    bench.write(0x3FFF0, 0x00);
    bench.wait_us(100);
    EXPECT_EQ(bench.array()[0x3FFF0], pattern_byte(0x3FFF0));
    erase(0x5555, 0x10);  // chip erase
    EXPECT_EQ(bench.array()[0x3BFFF], 0xFF);
    EXPECT_EQ(bench.array()[0], 0xFF);
    EXPECT_EQ(bench.array()[0x3C000], pattern_byte(0x3C000));
    EXPECT_EQ(bench.array()[0x3FFFF], pattern_byte(0x3FFFF));
    // Units are 4 KiB here: 0x3C000 / 0x1000 = 0x3C is the first of the boot block, and 0x3B is
    // the last below it.
    EXPECT_EQ(bench.part().units()[0x3C].erased, 0u);
    EXPECT_EQ(bench.part().units()[0x3B].erased, 1u);
}

TEST(FlashLocks, TheIchBridgeDecodesTheRegisterTwinByFwhDecEn1) {
    sim::Board board = sim::load_board("ich");
    // 0xFFBC0002 has bit 20 set, so a closed gate would turn the read into one of 0xFFAC0002.
    board.a20_open = true;
    auto pc = sim_test::make_pc(board);
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    EXPECT_EQ(pc->flat_read8(0xFFBC0002), 0x01);
    // FWH_DEC_EN1 (E3h) bit 7 off: neither FFF80000h.. nor FFB80000h.. decoded.
    pc->io_write(0xCF8, 0x8000F8E0u, 4);
    // The address written to CF8h selects register E0h of device 31, function 0; port CFFh is byte
    // lane 3 of it, hence E3h.
    pc->io_write(0xCFF, 0x7F, 1);
    EXPECT_EQ(pc->flat_read8(0xFFBC0002), 0xFF);
}

TEST(Sst28Protection, PowersUpProtectedAndTheReadSequencesSwitchIt) {
    FlashModelFixture bench("SST28SF040A");
    auto program = [&](uint32_t offset) {
        bench.write(offset, 0x10);
        bench.write(offset, 0x00);
        bench.wait_us(100);
        return bench.read(offset) == 0x00;
    };
    auto reads = [&](std::initializer_list<uint32_t> offsets) {
        for (uint32_t o : offsets) bench.read(0x70000 + o);
    };
    EXPECT_FALSE(program(0x100)) << "protected at power-up";
    bench.write(0x200, 0x20);
    bench.write(0x200, 0xD0);
    EXPECT_EQ(bench.read(0x200), pattern_byte(0x200));

    reads({0x1823, 0x1820, 0x5000, 0x1822, 0x0418, 0x041B, 0x0419, 0x041A});
    EXPECT_FALSE(program(0x101)) << "a stray read broke the sequence";
    // The protecting sequence below shares the first six reads; the seventh decides, 041Ah to
    // unprotect and 040Ah to protect.
    reads({0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419, 0x041A});
    EXPECT_TRUE(program(0x102));
    reads({0x1823, 0x1820, 0x1822, 0x0418, 0x041B, 0x0419, 0x040A});
    EXPECT_FALSE(program(0x103)) << "protected again";
}

}  // namespace
