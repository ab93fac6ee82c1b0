// Configuration cycles as the bus sees them, run against the simulated PCI
// host.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kovrom/platform/pci_config.h"
#include "support/bound_machine.h"
#include "support/pci_functions.h"

namespace kovrom_test {
namespace {

TEST(PciConfigAccess, ByteRegistersGoThroughTheAlignedAddressAndTheirLane) {
    auto isa = pci_function(7, 0, 0x060100);
    isa.registers = {{0x43, 0x12}, {0x45, 0x9F}};
    auto lpc = pci_function(31, 0, 0x060100);
    lpc.registers = {{0xE3, 0x34}};
    BoundMachine machine(board_with_functions({isa, lpc}));
    machine.record_cycles();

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
        EXPECT_EQ(machine.take_cycles(), c.cycles) << c.what;
    }
}

}  // namespace
}  // namespace kovrom_test
