// The cycles of the PC's ports and memory: the delay sinks and unmapped
// ports, wide accesses to byte devices, and what each cycle costs by its
// bus kind.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "sim/devices/cmos.h"
#include "support/model_pc.h"

using sim_test::make_pc;

namespace {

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
