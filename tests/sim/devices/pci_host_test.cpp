// Configuration mechanism #1 as the host bridge answers it.
#include <gtest/gtest.h>

#include <cstdint>

#include "sim/devices/pci_function.h"
#include "sim/devices/pci_host.h"

namespace sim {
namespace {

constexpr PciFunctionIdentity isa_bridge{7, 0, 0x1106, 0x0686, 0x060100, 0x40, 0x80};

uint32_t address_of(uint8_t bus, uint8_t device, uint8_t function, uint8_t reg) {
    return 0x80000000u | bus << 16 | device << 11 | function << 8 | (reg & 0xFC);
}

struct Bus {
    PciFunction bridge{isa_bridge};
    PciHost host;
    Bus() {
        bridge.preset({{0x40, 0x11}, {0x41, 0x22}, {0x42, 0x33}, {0x43, 0x44}});
        host.attach(bridge);
    }
};

TEST(PciHostBus, DataLanesReachTheBytesOfTheLatchedRegister) {
    Bus bus;
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x40), 4);
    struct Case {
        uint16_t port;
        unsigned width;
        uint32_t value;
    };
    for (const Case c : {Case{0x0CFC, 4, 0x44332211}, Case{0x0CFD, 1, 0x22}, Case{0x0CFF, 1, 0x44},
                         Case{0x0CFE, 2, 0x4433}, Case{0x0CFC, 2, 0x2211},
                         // A word at the last lane reaches one byte; the rest floats high.
                         Case{0x0CFF, 2, 0xFF44}}) {
        EXPECT_EQ(bus.host.io_read(c.port, c.width), c.value) << std::hex << c.port;
    }
    bus.host.io_write(0x0CFE, 0xBEEF, 2);
    EXPECT_EQ(bus.bridge.config_read(0x42), 0xEF);
    EXPECT_EQ(bus.bridge.config_read(0x43), 0xBE);
    // A word at the last lane writes one byte; the next register is not reached.
    bus.host.io_write(0x0CFF, 0xAA55, 2);
    EXPECT_EQ(bus.bridge.config_read(0x43), 0x55);
    EXPECT_EQ(bus.bridge.config_read(0x44), 0x00);
    // Vendor, device, revision, class code and header type are hard-wired;
    // the bytes beside them take writes.
    for (const uint8_t reg : {0x00, 0x08, 0x0C}) {
        bus.host.io_write(0x0CF8, address_of(0, 7, 0, reg), 4);
        bus.host.io_write(0x0CFC, 0, 4);
    }
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x00), 4);
    EXPECT_EQ(bus.host.io_read(0x0CFC, 4), 0x06861106u);
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x08), 4);
    EXPECT_EQ(bus.host.io_read(0x0CFC, 4), 0x06010040u);
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x0C), 4);
    EXPECT_EQ(bus.host.io_read(0x0CFE, 1), 0x80u);
    bus.host.io_write(0x0CFC, 0x5A, 1);
    EXPECT_EQ(bus.bridge.config_read(0x0C), 0x5A);
}

TEST(PciHostBus, OnlyADoubleWordWriteLatchesTheAddress) {
    Bus bus;
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x40), 4);
    bus.host.io_write(0x0CF8, 0x00, 1);
    bus.host.io_write(0x0CF8, 0x0000, 2);
    EXPECT_EQ(bus.host.io_read(0x0CF8, 4), address_of(0, 7, 0, 0x40));
    EXPECT_EQ(bus.host.io_read(0x0CFC, 1), 0x11);
    // Nor do byte and word reads there return the address.
    EXPECT_EQ(bus.host.io_read(0x0CF8, 1), 0xFFu);
    EXPECT_EQ(bus.host.io_read(0x0CF8, 2), 0xFFFFu);
}

TEST(PciHostBus, AbsentFunctionsAndDisabledCyclesReadAllOnes) {
    Bus bus;
    for (const uint32_t address :
         {address_of(0, 7, 1, 0x00), address_of(0, 8, 0, 0x08), address_of(1, 7, 0, 0x00),
          address_of(0, 7, 0, 0x00) & 0x7FFFFFFFu}) {
        bus.host.io_write(0x0CF8, address, 4);
        EXPECT_EQ(bus.host.io_read(0x0CFC, 4), 0xFFFFFFFFu) << std::hex << address;
        EXPECT_EQ(bus.host.io_read(0x0CFE, 2), 0xFFFFu);
        bus.host.io_write(0x0CFC, 0x12345678, 4);  // goes nowhere
    }
    bus.host.io_write(0x0CF8, address_of(0, 7, 0, 0x40), 4);
    EXPECT_EQ(bus.host.io_read(0x0CFC, 4), 0x44332211u);
}

}  // namespace
}  // namespace sim
