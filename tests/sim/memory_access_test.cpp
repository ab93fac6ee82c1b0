// Physical memory as the processor reaches it: the A20 gate, the data
// segment limits, unmapped memory, and the flash window behind its gate.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "sim/devices/flash/flash_part.h"
#include "sim/devices/flash_window.h"
#include "support/model_pc.h"

using sim_test::make_pc;
using sim_test::stop_of;

namespace {

sim::Board board_with_a20(bool open) {
    sim::Board board = sim::default_board();
    board.a20_open = open;
    board.chipset = {};  // no south bridge model: the flash window's own behaviour
    return board;
}

TEST(A20Gate, ClosedGateWrapsAddressBit20) {
    struct Case {
        bool a20_open;
        uint16_t segment, offset;  // FFFF:0010 is 100000h
        uint8_t expected;
    };
    const Case cases[] = {
        {false, 0xFFFF, 0x0010, 0x5A},  // wraps to 0000:0000, where 5Ah was written
        {true, 0xFFFF, 0x0010, 0xFF},   // 100000h: no memory there
        {false, 0xFFFF, 0x000E, 0xFC},  // FFFFEh: the model byte, no wrap below 1 MiB
        {true, 0xFFFF, 0x000E, 0xFC},
    };
    for (const Case& c : cases) {
        auto pc = make_pc(board_with_a20(c.a20_open));
        pc->far_write8(0x0000, 0x0000, 0x5A);
        EXPECT_EQ(pc->far_read8(c.segment, c.offset), c.expected)
            << "A20 " << c.a20_open << " " << std::hex << c.segment << ":" << c.offset;
    }
}

TEST(A20Gate, ClosedGateAlsoMasksTheFlashWindow) {
    auto pc = make_pc(board_with_a20(false));
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    // FFFFFFF0h has bit 20 set: with the gate closed the cycle goes to FFEFFFF0h.
    EXPECT_EQ(pc->flat_read8(0xFFFFFFF0), 0xFF);
    auto open = make_pc(board_with_a20(true));
    open->cpu().ds_limit = open->cpu().es_limit = 0xFFFFFFFF;
    EXPECT_EQ(open->flat_read8(0xFFFFFFF0), 0xEA) << "the reset vector's JMP FAR";
}

TEST(DataSegmentLimits, FlatAccessBeyondTheLimitFaults) {
    struct Case {
        uint32_t offset;
        bool write;
        bool faults;
    };
    const Case cases[] = {
        {0x0000FFFF, false, false}, {0x00010000, false, true}, {0x000FF479, false, true},
        {0xFFFFFFF0, false, true},  {0x00100000, true, true},  {0x00001234, true, false},
    };
    for (const Case& c : cases) {
        auto pc = make_pc(board_with_a20(true));
        // The other segment spans 4 GiB: only the one the access uses decides.
        (c.write ? pc->cpu().ds_limit : pc->cpu().es_limit) = 0xFFFFFFFF;
        auto stop = stop_of([&] {
            if (c.write)
                pc->flat_write8(c.offset, 0);
            else
                pc->flat_read8(c.offset);
        });
        EXPECT_EQ(stop.has_value(), c.faults) << std::hex << c.offset;
        if (stop) {
            EXPECT_EQ(stop->end, sim::RunEnd::fault);
            EXPECT_NE(stop->message.find("limit"), std::string::npos) << stop->message;
        }
    }
}

TEST(PhysicalMemory, UnmappedReadsAllOnesAndConventionalRamKeepsWrites) {
    auto pc = make_pc(board_with_a20(true));
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    const uint32_t unmapped[] = {0xA0000, 0xC0000, 0x00200000, 0x80000000, 0xFFF00000};
    for (uint32_t a : unmapped) {
        pc->flat_write8(a, 0x00);
        EXPECT_EQ(pc->flat_read8(a), 0xFF) << std::hex << a;
    }
    pc->flat_write8(0x9FFFF, 0x42);
    EXPECT_EQ(pc->far_read8(0x9000, 0xFFFF), 0x42);
}

// A part that records what reaches it.
class RecordingPart : public sim::FlashPart {
  public:
    uint8_t read(uint32_t offset) override { return static_cast<uint8_t>(offset); }
    void write(uint32_t offset, uint8_t value) override { writes.push_back({offset, value}); }
    std::vector<std::pair<uint32_t, uint8_t>> writes;
};

class TestGate : public sim::RomGate {
  public:
    bool decoded = true, write_enabled = false;
    bool rom_decoded(uint32_t) const override { return decoded; }
    bool rom_write_enabled(uint32_t) const override { return write_enabled; }
    sim::BusKind rom_bus() const override { return sim::BusKind::rom_lpc; }
};

TEST(FlashWindow, WritesReachThePartOnlyThroughAnOpenGate) {
    struct Case {
        bool gate, decoded, write_enabled;
        uint8_t read_back;  // the part answers its offset's low byte
        bool write_reaches;
    };
    const Case cases[] = {
        {false, false, false, 0x34, false},  // no bridge model: decoded, never written
        {true, true, false, 0x34, false},
        {true, true, true, 0x34, true},
        {true, false, true, 0xFF, false},  // not decoded: nothing answers
    };
    for (const Case& c : cases) {
        auto pc = make_pc(board_with_a20(true));
        pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
        auto part = std::make_unique<RecordingPart>();
        RecordingPart& recorded = *part;
        pc->set_flash_part(std::move(part));
        TestGate gate;
        gate.decoded = c.decoded;
        gate.write_enabled = c.write_enabled;
        if (c.gate) pc->set_rom_gate(&gate);
        EXPECT_EQ(pc->flat_read8(0xFFFC1234), c.read_back);
        pc->flat_write8(0xFFFC5555, 0xAA);
        EXPECT_EQ(recorded.writes.size(), c.write_reaches ? 1u : 0u);
        if (c.write_reaches) {
            EXPECT_EQ(recorded.writes[0], std::make_pair(0x5555u, uint8_t{0xAA}));
        }
        pc->set_rom_gate(nullptr);
    }
}

// The window remembers where a cycle at an address goes; a bridge register
// written through the configuration ports must change that from the very next
// cycle at the same address, for reads (the decode) and writes (the enable).
TEST(FlashWindow, BridgeRegisterWritesTakeEffectAtTheNextCycleToTheSameAddress) {
    sim::Board board = sim::default_board();  // VIA 686 at device 7, Rx40 and Rx43 clear
    board.a20_open = true;
    auto pc = make_pc(board);
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    auto set_register = [&](uint8_t reg, uint8_t value) {
        pc->io_write(0xCF8, 0x80000000u | (7u << 11) | (reg & 0xFCu), 4);
        pc->io_write(static_cast<uint16_t>(0xCFC + (reg & 3)), value, 1);
    };
    // Rx43 bit 6 decodes FFF80000h-FFFDFFFFh; a 256 KiB part answers there.
    const uint32_t below_boot = 0xFFFC1234;
    const uint8_t stored = pc->flash_contents()[0x1234];
    ASSERT_NE(stored, 0xFF) << "the byte must tell decoded from not decoded";
    const struct {
        uint8_t rx43;
        uint8_t read_back;
    } reads[] = {{0x00, 0xFF}, {0x40, stored}, {0x00, 0xFF}, {0x40, stored}};
    for (const auto& r : reads) {
        set_register(0x43, r.rx43);
        EXPECT_EQ(pc->flat_read8(below_boot), r.read_back) << "Rx43 " << int{r.rx43};
        EXPECT_EQ(pc->flat_read8(below_boot), r.read_back) << "Rx43 " << int{r.rx43} << " again";
    }

    auto part = std::make_unique<RecordingPart>();
    RecordingPart& recorded = *part;
    pc->set_flash_part(std::move(part));
    const uint32_t boot = 0xFFFF5555;  // decoded whatever the registers say
    size_t expected_writes = 0;
    for (const uint8_t rx40 : {0x00, 0x01, 0x00, 0x01, 0x00}) {
        set_register(0x40, rx40);
        for (int i = 0; i < 2; ++i) pc->flat_write8(boot, 0xAA);
        if (rx40 & 0x01) expected_writes += 2;
        EXPECT_EQ(recorded.writes.size(), expected_writes) << "Rx40 " << int{rx40};
    }
}

// A part that records the offset of every cycle on its own address lines.
class OffsetPart : public sim::FlashPart {
  public:
    uint8_t read(uint32_t offset) override {
        reads.push_back(offset);
        return 0;
    }
    void write(uint32_t offset, uint8_t) override { writes.push_back(offset); }
    std::vector<uint32_t> reads, writes;
};

// The window remembers the decode per 4 KiB page: new addresses in a page
// it has seen (and the bytes around a page's ends) must still reach the
// part's own offsets, also below the part where a decoded address aliases.
TEST(FlashWindow, EveryAddressOfARememberedPageReachesItsOwnOffset) {
    struct Case {
        uint32_t size;
        uint32_t address;
        uint32_t offset;  // what the part's address lines see
    };
    const Case cases[] = {
        // 256 KiB at FFFC0000h: the part decodes A17..A0.
        {0x40000, 0xFFFC1234, 0x01234},
        {0x40000, 0xFFFC1FFF, 0x01FFF},
        {0x40000, 0xFFFC1000, 0x01000},
        {0x40000, 0xFFFC2000, 0x02000},
        {0x40000, 0xFFF81234, 0x01234},
        {0x40000, 0xFFF81235, 0x01235},
        // 384 KiB at FFFA0000h: an address below it folds modulo the size.
        {0x60000, 0xFFFA2345, 0x02345},
        {0x60000, 0xFFFA2FFF, 0x02FFF},
        {0x60000, 0xFFF9F123, 0x3F123},
        {0x60000, 0xFFF9F000, 0x3F000},
        {0x60000, 0xFFF40FFF, 0x40FFF},
        // Not whole pages: every address is worked out on its own.
        {0x40800, 0xFFFBF800, 0x00000},
        {0x40800, 0xFFFBFFFF, 0x007FF},
        {0x40800, 0xFFFC0000, 0x00800},
    };
    TestGate gate;
    gate.write_enabled = true;
    for (const uint32_t size : {0x40000u, 0x60000u, 0x40800u}) {
        auto part = std::make_unique<OffsetPart>();
        OffsetPart& seen = *part;
        sim::FlashWindow window(size, std::move(part));
        window.set_gate(&gate);
        std::vector<uint32_t> expected;
        for (const Case& c : cases) {
            if (c.size != size) continue;
            window.mem_read(c.address);
            window.mem_write(c.address, 0);
            expected.push_back(c.offset);
        }
        EXPECT_EQ(seen.reads, expected) << "size " << std::hex << size;
        EXPECT_EQ(seen.writes, expected) << "size " << std::hex << size;
    }
}

TEST(FlashWindow, PlainRomIgnoresWritesAndTheWindowEndsAtItsSize) {
    auto pc = make_pc(board_with_a20(true));
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    const std::vector<uint8_t> before = pc->flash_contents();
    pc->flat_write8(0xFFFC0000, 0x00);
    EXPECT_EQ(pc->flash_contents(), before);
    EXPECT_EQ(pc->flat_read8(0xFFFC0000), before[0]);
    EXPECT_EQ(pc->flat_read8(0xFFFBFFFF), 0xFF) << "below a 256 KiB part";
}

}  // namespace
