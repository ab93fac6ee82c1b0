// The bus-0 scan for the ISA bridge as the bus sees it, run against the
// simulated PCI host.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kovrom/chipset/bus_scan.h"
#include "kovrom/run/run_state.h"
#include "support/bound_machine.h"
#include "support/pci_functions.h"

namespace kovrom_test {
namespace {

struct ScanCase {
    const char* what;
    std::vector<sim::PciFunctionProfile> functions;
    kovrom::PciConfigAddress found;
};

TEST(PciBusScan, FindsTheFirstIsaBridgeAndReadsEveryFunctionUpToTheBound) {
    const std::vector<ScanCase> cases = {
        {"first of two wins",
         {pci_function(7, 0, 0x060100), pci_function(17, 0, 0x060100)},
         0x80003808u},
        {"a function behind a single-function header still counts",
         {pci_function(5, 0, 0x068000, 0x00), pci_function(5, 3, 0x060100)},
         0x80002B08u},
        {"other bridge classes do not match",
         {pci_function(1, 0, 0x060400), pci_function(2, 0, 0x060000), pci_function(3, 0, 0x060180)},
         0x80001808u},
        {"device 31 function 6 is the last read", {pci_function(31, 6, 0x060100)}, 0x8000FE08u},
        {"device 31 function 7 is never read", {pci_function(31, 7, 0x060100)}, 0x8000FF08u},
        {"no ISA bridge", {pci_function(2, 0, 0x030000)}, 0x8000FF08u},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        BoundMachine machine(board_with_functions(c.functions));
        machine.record_cycles();
        EXPECT_EQ(kovrom::find_south_bridge(kovrom::isa_bridge_class), c.found);
        EXPECT_EQ(kovrom::run.chipset.chipset_address, c.found);
        const std::vector<std::string> cycles = machine.take_cycles();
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
}  // namespace kovrom_test
