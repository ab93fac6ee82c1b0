// Port 61h refresh toggle, CMOS index/NMI, the delay sinks and unmapped ports.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <vector>

#include "sim/devices/cmos.h"
#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

// The cost of one port cycle.
class RefreshToggle : public ::testing::TestWithParam<uint32_t> {};

// Polls bit 4 and checks that it changes level every 15.085 us of virtual
// time, whatever a port cycle costs.
TEST_P(RefreshToggle, ChangesLevelEvery15085ns) {
    sim::Board board = sim::default_board();
    board.timings.io_ns = GetParam();
    auto pc = make_pc(board);
    std::vector<uint64_t> changes;
    bool level = pc->io_read(0x61, 1) & 0x10;
    while (changes.size() < 200) {
        const bool now = pc->io_read(0x61, 1) & 0x10;
        if (now != level) changes.push_back(pc->clock().now_ns());
        level = now;
    }
    for (size_t i = 1; i < changes.size(); ++i) {
        const int64_t gap = int64_t(changes[i] - changes[i - 1]);
        EXPECT_NEAR(gap, 15085, GetParam()) << "change " << i;
    }
    const double mean = double(changes.back() - changes.front()) / double(changes.size() - 1);
    EXPECT_NEAR(mean, 15085.0, 1.0 + GetParam() / 100.0);
}

INSTANTIATE_TEST_SUITE_P(PortCycleCosts, RefreshToggle, ::testing::Values(1000u, 250u, 4000u));

TEST(RefreshToggle, AStuckToggleNeverChangesLevel) {
    sim::Board board = sim::default_board();
    board.faults = {"refresh-stuck"};
    auto pc = make_pc(board);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(pc->io_read(0x61, 1) & 0x10, 0) << i;
}

TEST(SystemControlPort, KeepsItsLatchBitsBesideTheToggle) {
    auto pc = make_pc();
    pc->io_write(0x61, 0xF3, 1);
    EXPECT_EQ(pc->io_read(0x61, 1) & 0xEF, 0x03);
}

TEST(Cmos, IndexPortSelectsRegisterAndBit7MasksNmi) {
    auto pc = make_pc();
    const uint8_t before_0f = pc->cmos().bytes()[0x0F];
    struct Step {
        uint8_t index_byte;
        uint8_t value;
        uint8_t reg;
        bool nmi_masked;
    };
    const Step steps[] = {{0x8E, 0x40, 0x0E, true},
                          {0xAE, 0xFF, 0x2E, true},
                          {0x3F, 0x5A, 0x3F, false},
                          {0xBF, 0xFF, 0x3F, true}};
    for (const Step& s : steps) {
        pc->io_write(0x70, s.index_byte, 1);
        EXPECT_EQ(pc->nmi_masked(), s.nmi_masked) << std::hex << int(s.index_byte);
        pc->io_write(0x71, s.value, 1);
        EXPECT_EQ(pc->io_read(0x71, 1), s.value);
        EXPECT_EQ(pc->cmos().bytes()[s.reg], s.value);
    }
    EXPECT_EQ(pc->cmos().bytes()[0x0F], before_0f) << "an unselected register changed";
    EXPECT_EQ(pc->end_state().cmos[0x2E], 0xFF);
}

TEST(Cmos, ClockStatusRegistersAreReadOnlyAndIndexPortReadsFloatingBus) {
    auto pc = make_pc();
    for (const uint8_t reg : {0x0C, 0x0D}) {
        const uint8_t before = pc->cmos().bytes()[reg];
        pc->io_write(0x70, 0x80 | reg, 1);
        pc->io_write(0x71, static_cast<uint8_t>(~before), 1);
        EXPECT_EQ(pc->io_read(0x71, 1), before) << std::hex << int(reg);
    }
    EXPECT_EQ(pc->io_read(0x70, 1), 0xFF);
}

TEST(Ports, DelaySinksAndUnmappedPortsReadAllOnes) {
    auto pc = make_pc();
    struct Case {
        uint16_t port;
        unsigned width;
        uint32_t expected;
    };
    const Case cases[] = {{0x80, 1, 0xFF},    {0xE0, 1, 0xFF},        {0x300, 1, 0xFF},
                          {0x300, 2, 0xFFFF}, {0x300, 4, 0xFFFFFFFF}, {0x3E0, 4, 0xFFFFFFFF}};
    for (const Case& c : cases) {
        pc->io_write(c.port, 0x12345678, c.width);
        EXPECT_EQ(pc->io_read(c.port, c.width), c.expected) << std::hex << c.port;
    }
}

TEST(Ports, WideAccessToByteDevicesSplitsIntoByteCycles) {
    auto pc = make_pc();
    // A 16-bit write at 70h: index byte to 70h, data byte to 71h.
    pc->io_write(0x70, 0x5A8E, 2);
    EXPECT_EQ(pc->cmos().bytes()[0x0E], 0x5A);
    EXPECT_TRUE(pc->nmi_masked());
}

TEST(BusTiming, EachCycleCostsItsBusKind) {
    sim::Board board = sim::default_board();
    board.timings = {.io_ns = 1100,
                     .pci_config_ns = 300,
                     .memory_ns = 70,
                     .video_ns = 400,
                     .rom_isa_ns = 900,
                     .rom_lpc_ns = 550};
    board.a20_open = true;
    auto pc = make_pc(board);
    pc->cpu().ds_limit = pc->cpu().es_limit = 0xFFFFFFFF;
    struct Case {
        const char* what;
        std::function<void()> cycle;
        uint64_t cost;
    };
    const Case cases[] = {
        {"port", [&] { pc->io_read(0x61, 1); }, 1100},
        {"conventional memory", [&] { pc->far_read8(0x1000, 0); }, 70},
        {"text screen", [&] { pc->far_read8(0xB800, 0); }, 400},
        {"firmware shadow", [&] { pc->far_read8(0xF000, 0xF479); }, 70},
        {"flash window", [&] { pc->flat_read8(0xFFFFFFF0); }, 900},
    };
    for (const Case& c : cases) {
        const uint64_t before = pc->clock().now_ns();
        c.cycle();
        EXPECT_EQ(pc->clock().now_ns() - before, c.cost) << c.what;
    }
}

}  // namespace

namespace {

TEST(BusTrace, RecordsOneLinePerCycleOnlyWhenOn) {
    auto pc = make_pc();
    std::ostringstream out;
    pc->io_write(0x80, 0x12, 1);
    EXPECT_FALSE(pc->trace().enabled());
    pc->trace().set_sink(&out);
    pc->io_write(0x80, 0x34, 1);
    pc->far_read8(0xF000, 0xFFF0);
    pc->io_read(0x300, 2);  // split into two byte cycles
    pc->trace().set_sink(nullptr);
    pc->io_write(0x80, 0x56, 1);
    std::vector<std::string> lines;
    std::istringstream in(out.str());
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << out.str();
    EXPECT_NE(lines[0].find("us  io  W 0080  34"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("us  mem R 000FFFF0  EA"), std::string::npos) << lines[1];
    EXPECT_NE(lines[2].find("io  R 0300  FF"), std::string::npos) << lines[2];
    EXPECT_NE(lines[3].find("io  R 0301  FF"), std::string::npos) << lines[3];
}

}  // namespace
