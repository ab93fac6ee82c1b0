// Configuration cycles as the bus sees them, and the bus-0 scan for the ISA
// bridge, run against the simulated PCI host.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kovrom/chipset/bus_scan.h"
#include "kovrom/platform/pci_config.h"
#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "simlink/current_pc.h"
#include "support/trace_lines.h"

namespace {

sim::PciFunctionProfile function(uint8_t device, uint8_t fn, uint32_t class_code,
                                 uint8_t header_type = 0x80) {
    sim::PciFunctionProfile f;
    f.device = device;
    f.function = fn;
    f.vendor_id = 0x1234;
    f.device_id = static_cast<uint16_t>(0x1000 + device * 8 + fn);
    f.class_code = class_code;
    f.header_type = header_type;
    return f;
}

// A powered-on PC with the given functions on bus 0, bound for core calls,
// its bus trace kept as lines without their time stamps.
class Bench {
  public:
    explicit Bench(std::vector<sim::PciFunctionProfile> functions)
        : pc_(board_with(std::move(functions)), sim::DosConfig{}), guard_(pc_) {
        kovrom::reset_run_state();
        pc_.trace().set_sink(&trace_);
    }

    std::vector<std::string> cycles() {
        std::vector<std::string> lines = kovrom_test::untimed_trace_lines(trace_.str());
        trace_.str("");
        return lines;
    }

  private:
    static sim::Board board_with(std::vector<sim::PciFunctionProfile> functions) {
        sim::Board board = sim::default_board();
        board.chipset = {};
        board.chipset.functions = std::move(functions);
        return board;
    }

    sim::Pc pc_;
    simlink::CurrentPcGuard guard_;
    std::ostringstream trace_;
};

TEST(PciConfigAccess, ByteRegistersGoThroughTheAlignedAddressAndTheirLane) {
    auto isa = function(7, 0, 0x060100);
    isa.registers = {{0x43, 0x12}, {0x45, 0x9F}};
    auto lpc = function(31, 0, 0x060100);
    lpc.registers = {{0xE3, 0x34}};
    Bench bench({isa, lpc});
    bench.cycles();

    struct Case {
        const char* what;
        std::function<uint32_t()> call;
        uint32_t result;
        std::vector<std::string> cycles;
    };
    const std::vector<Case> cases = {
        {"read 43h",
         [] { return kovrom::pci_read_byte(0x0038, 0x43); },
         0x12,
         {"io  W 0CF8  80003840", "io  R 0CFF  12"}},
        {"read 45h",
         [] { return kovrom::pci_read_byte(0x0038, 0x45); },
         0x9F,
         {"io  W 0CF8  80003844", "io  R 0CFD  9F"}},
        {"read E3h at device 31",
         [] { return kovrom::pci_read_byte(0x00F8, 0xE3); },
         0x34,
         {"io  W 0CF8  8000F8E0", "io  R 0CFF  34"}},
        {"class word",
         [] { return kovrom::pci_read_word(0x80003808u, 2); },
         0x0601,
         {"io  W 0CF8  80003808", "io  R 0CFE  0601"}},
        {"vendor word",
         [] { return kovrom::pci_read_word(0x80003800u, 0); },
         0x1234,
         {"io  W 0CF8  80003800", "io  R 0CFC  1234"}},
        {"write 43h",
         [] {
             kovrom::pci_write_byte(0x0038, 0x43, 0x5A);
             return 0u;
         },
         0,
         {"io  W 0CF8  80003840", "io  W 0CFF  5A"}},
        {"clear bit 7, set bit 6 in one write",
         [] { return kovrom::pci_update_byte(0x0038, 0x45, 0x80, 0x40); },
         0x5F,
         {"io  W 0CF8  80003844", "io  R 0CFD  9F", "io  W 0CF8  80003844", "io  W 0CFD  5F"}},
        {"plain OR",
         [] { return kovrom::pci_update_byte(0x0038, 0x43, 0x00, 0x81); },
         0xDB,
         {"io  W 0CF8  80003840", "io  R 0CFF  5A", "io  W 0CF8  80003840", "io  W 0CFF  DB"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.call(), c.result) << c.what;
        EXPECT_EQ(bench.cycles(), c.cycles) << c.what;
    }
}

struct ScanCase {
    const char* what;
    std::vector<sim::PciFunctionProfile> functions;
    kovrom::PciConfigAddress found;
};

TEST(PciBusScan, FindsTheFirstIsaBridgeAndReadsEveryFunctionUpToTheBound) {
    const std::vector<ScanCase> cases = {
        {"first of two wins", {function(7, 0, 0x060100), function(17, 0, 0x060100)}, 0x80003808u},
        {"a function behind a single-function header still counts",
         {function(5, 0, 0x068000, 0x00), function(5, 3, 0x060100)},
         0x80002B08u},
        {"other bridge classes do not match",
         {function(1, 0, 0x060400), function(2, 0, 0x060000), function(3, 0, 0x060180)},
         0x80001808u},
        {"device 31 function 6 is the last read", {function(31, 6, 0x060100)}, 0x8000FE08u},
        {"device 31 function 7 is never read", {function(31, 7, 0x060100)}, 0x8000FF08u},
        {"no ISA bridge", {function(2, 0, 0x030000)}, 0x8000FF08u},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        Bench bench(c.functions);
        EXPECT_EQ(kovrom::find_south_bridge(kovrom::isa_bridge_class), c.found);
        EXPECT_EQ(kovrom::run.chipset.chipset_address, c.found);
        const std::vector<std::string> cycles = bench.cycles();
        // Each probe is an address write and a class-word read; nothing is written.
        unsigned probes = 0;
        for (size_t i = 0; i < cycles.size(); ++i) {
            ASSERT_NE(cycles[i].find(i % 2 ? "io  R 0CFE  " : "io  W 0CF8  "), std::string::npos)
                << cycles[i];
            if (i % 2 == 0) {
                char expected[32];
                std::snprintf(expected, sizeof expected, "io  W 0CF8  %08X",
                              0x80000008u + probes * 0x100);
                EXPECT_EQ(cycles[i], expected);
                ++probes;
            }
        }
        const unsigned last = (c.found == 0x8000FF08u ? 0x8000FE08u : c.found);
        EXPECT_EQ(probes, (last - 0x80000008u) / 0x100 + 1);
    }
}

}  // namespace
