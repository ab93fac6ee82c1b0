// Each south bridge decides from its own registers whether the ROM is decoded
// and whether a write reaches the part.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/devices/bridge_ich.h"
#include "sim/devices/bridge_nvidia_mcp.h"
#include "sim/devices/bridge_piix4.h"
#include "sim/devices/bridge_rom_window.h"
#include "sim/devices/bridge_sis.h"
#include "sim/devices/bridge_st_client.h"
#include "sim/devices/bridge_via686.h"
#include "sim/devices/bridge_via8233.h"
#include "sim/devices/port22_config.h"
#include "sim/devices/super_io.h"

namespace sim {
namespace {

constexpr uint32_t flash_512k = 0x80000;

PciFunctionIdentity id(uint16_t vendor, uint16_t device) {
    return {7, 0, vendor, device, 0x060100, 0, 0x80};
}

void set(PciFunction& f, uint8_t reg, uint8_t bits) {
    f.config_write(reg, static_cast<uint8_t>(f.config_read(reg) | bits));
}

void sio_write(SuperIo& sio, uint8_t reg, uint8_t value) {
    for (uint8_t key : {0x87, 0x01, 0x55, 0x55}) sio.io_write(0x2E, key, 1);
    sio.io_write(0x2E, reg, 1);
    sio.io_write(0x2F, value, 1);
    sio.io_write(0x2E, 0x02, 1);
    sio.io_write(0x2F, 0x02, 1);
}

// A board's bridge with the pieces it depends on.
struct Rig {
    SuperIo sio;
    Port22Config port22;
    std::unique_ptr<PciFunction> function;
    RomGate* gate = nullptr;
};

struct GateCase {
    std::string name;
    std::function<void(Rig&)> build;
    std::function<void(Rig&)> near_miss;  // bits next to the enable that must not open it
    std::function<void(Rig&)> enable;     // what the datasheet says opens it
};

template <class Model>
void install(Rig& rig, std::unique_ptr<Model> model) {
    rig.gate = model.get();
    rig.function = std::move(model);
}

std::vector<GateCase> gate_cases() {
    return {
        {"via_686", [](Rig& r) { install(r, std::make_unique<Via686Bridge>(id(0x1106, 0x0686))); },
         [](Rig& r) { set(*r.function, 0x40, 0x10), set(*r.function, 0x43, 0xE0); },
         [](Rig& r) { set(*r.function, 0x40, 0x01); }},
        {"via_8233",
         [](Rig& r) { install(r, std::make_unique<Via8233Bridge>(id(0x1106, 0x3074))); },
         [](Rig& r) { set(*r.function, 0x40, 0x01), set(*r.function, 0x43, 0xC0); },
         [](Rig& r) { set(*r.function, 0x40, 0x10); }},
        {"piix4", [](Rig& r) { install(r, std::make_unique<Piix4Bridge>(id(0x8086, 0x7110))); },
         [](Rig& r) { set(*r.function, 0x4C, 0xC4), set(*r.function, 0x4E, 0xC0); },
         [](Rig& r) { set(*r.function, 0x4E, 0x04); }},
        {"ich", [](Rig& r) { install(r, std::make_unique<IchBridge>(id(0x8086, 0x24D0), true)); },
         [](Rig& r) { set(*r.function, 0xE3, 0xC0), set(*r.function, 0x4E, 0x04); },
         [](Rig& r) { set(*r.function, 0x4E, 0x01); }},
        {"sis",
         [](Rig& r) {
             install(r, std::make_unique<SisBridge>(id(0x1039, 0x0008), SisDecodeBits{}, &r.sio));
             r.function->config_write(0x45, 0x80);
         },
         [](Rig& r) {
             set(*r.function, 0x40, 0x01), set(*r.function, 0x45, 0x40);  // bit 7 still set
             sio_write(r.sio, 0x24, 0x04);
         },
         [](Rig& r) { r.function->config_write(0x45, 0x40); }},
        {"nvidia_mcp",
         [](Rig& r) {
             install(r, std::make_unique<NvidiaMcpBridge>(id(0x10DE, 0x01B2),
                                                          NvidiaMcpBridge::assumed_write_enable));
         },
         [](Rig& r) { set(*r.function, 0x6D, 0x01), set(*r.function, 0x45, 0x02); },
         [](Rig& r) { set(*r.function, 0x45, 0x01); }},
        {"st_client",
         [](Rig& r) {
             r.port22.preset({{0x51, 0x0C}});
             install(r, std::make_unique<StClientBridge>(id(0x100E, 0x55CC), r.port22, 0x51, 0x08));
         },
         [](Rig& r) {
             r.port22.io_write(0x22, 0x50, 1), r.port22.io_write(0x23, 0x00, 1);
             r.port22.io_write(0x22, 0x51, 1), r.port22.io_write(0x23, 0x08, 1);  // the other bit
         },
         [](Rig& r) { r.port22.io_write(0x22, 0x51, 1), r.port22.io_write(0x23, 0x04, 1); }},
    };
}

TEST(BridgeRomGate, WritesReachThePartOnlyThroughTheBridgesOwnEnable) {
    for (GateCase& c : gate_cases()) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.build(rig);
        ASSERT_NE(rig.gate, nullptr);
        EXPECT_FALSE(rom_writes_enabled(rig.gate, flash_512k)) << "at power-on";
        EXPECT_FALSE(rig.gate->rom_write_enabled(0xFFFFFFF0u));
        c.near_miss(rig);
        EXPECT_FALSE(rig.gate->rom_write_enabled(0xFFFFFFF0u)) << "after neighbouring bits";
        c.enable(rig);
        EXPECT_TRUE(rom_writes_enabled(rig.gate, flash_512k)) << "after the enable";
    }
}

// The ROM window remembers a bridge's answers per 4 KiB page, so no bridge
// may open or close a window part way through a page, whatever its
// registers say.
TEST(BridgeRomGate, AnswersAreAlikeThroughEveryPage) {
    for (GateCase& c : gate_cases()) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.build(rig);
        // Power-on, the bits beside the enable, the enable, then every
        // device register set (every window a bit opens is open).
        const std::function<void(Rig&)> states[] = {
            [](Rig&) {}, c.near_miss, c.enable,
            [](Rig& r) {
                for (unsigned reg = 0x40; reg <= 0xFF; ++reg)
                    r.function->config_write(static_cast<uint8_t>(reg), 0xFF);
            }};
        for (const auto& reach : states) {
            reach(rig);
            unsigned split_pages = 0;
            for (uint64_t page = 0xFF000000; page <= 0xFFFFFFFF; page += 0x1000) {
                const auto first = static_cast<uint32_t>(page);
                const bool decoded = rig.gate->rom_decoded(first);
                const bool writable = rig.gate->rom_write_enabled(first);
                for (const uint32_t inner : {0x001u, 0x7FFu, 0x800u, 0xFFFu}) {
                    if (rig.gate->rom_decoded(first + inner) != decoded ||
                        rig.gate->rom_write_enabled(first + inner) != writable)
                        ++split_pages;
                }
            }
            EXPECT_EQ(split_pages, 0u);
        }
    }
}

TEST(BridgeRomGate, SisNeedsTheSuperIoFlashInterfaceToo) {
    Rig rig;
    SisBridge bridge(id(0x1039, 0x0008), SisDecodeBits{}, &rig.sio);
    bridge.config_write(0x40, 0x01);
    bridge.config_write(0x45, 0x40);
    EXPECT_FALSE(bridge.rom_write_enabled(0xFFFF0000u));
    sio_write(rig.sio, 0x24, 0x04);
    EXPECT_TRUE(rom_writes_enabled(&bridge, flash_512k));
    // A flash wired to the bridge alone answers to the bridge's enable alone.
    SisBridge alone(id(0x1039, 0x0008), SisDecodeBits{}, nullptr);
    alone.config_write(0x40, 0x01);
    alone.config_write(0x45, 0x40);
    EXPECT_TRUE(rom_writes_enabled(&alone, flash_512k));
}

TEST(BridgeRomGate, PowerOnRegisterValues) {
    struct Case {
        std::string name;
        std::unique_ptr<PciFunction> bridge;
        uint8_t reg;
        uint8_t value;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"piix4 XBCS low", std::make_unique<Piix4Bridge>(id(0x8086, 0x7110)), 0x4E, 0x03});
    cases.push_back(
        {"piix4 XBCS high", std::make_unique<Piix4Bridge>(id(0x8086, 0x7110)), 0x4F, 0x00});
    cases.push_back({"piix4 IORT", std::make_unique<Piix4Bridge>(id(0x8086, 0x7110)), 0x4C, 0x4D});
    cases.push_back(
        {"ich FWH_DEC_EN1", std::make_unique<IchBridge>(id(0x8086, 0x24D0), true), 0xE3, 0xFF});
    cases.push_back(
        {"ich BIOS_CNTL", std::make_unique<IchBridge>(id(0x8086, 0x24D0), true), 0x4E, 0x00});
    for (const Case& c : cases) EXPECT_EQ(c.bridge->config_read(c.reg), c.value) << c.name;
}

// Only the VT8237 has the Rx59 routing bit; the other parts of the family
// send ROM cycles to LPC whatever Rx59 holds.
TEST(BridgeRomGate, OnlyTheVt8237RoutesRomCyclesByRx59) {
    struct Case {
        uint16_t device_id;
        uint8_t rx59;
        BusKind bus;
    };
    const Case cases[] = {{0x3227, 0x00, BusKind::rom_lpc},
                          {0x3227, 0x80, BusKind::rom_isa},
                          {0x3227, 0x7F, BusKind::rom_lpc},
                          {0x3074, 0x00, BusKind::rom_lpc},
                          {0x3177, 0x00, BusKind::rom_lpc}};
    for (const Case& c : cases) {
        Via8233Bridge via(id(0x1106, c.device_id));
        via.config_write(0x59, c.rx59);
        EXPECT_EQ(via.rom_bus(), c.bus) << std::hex << c.device_id << " Rx59 " << int(c.rx59);
    }
}

TEST(BridgeRomGate, DecodeWindowsFollowTheirBits) {
    struct Window {
        uint8_t reg;
        uint8_t bits;
        uint32_t address;
        bool opens = true;  // false: the bit's window stops short of the address
    };
    struct Case {
        std::string name;
        std::unique_ptr<PciFunction> bridge;
        uint8_t clear_reg;  // cleared first, so only the listed bits open windows
        std::vector<Window> windows;
    };
    std::vector<Case> cases;
    cases.push_back({"via_686",
                     std::make_unique<Via686Bridge>(id(0x1106, 0x0686)),
                     0x43,
                     {{0x43, 0x80, 0xFFFE0000u},
                      {0x43, 0x40, 0xFFF80000u},
                      {0x43, 0x40, 0xFFFDFFFFu},
                      {0x43, 0x40, 0xFFFE0000u, false},
                      {0x43, 0x20, 0xFFF00000u},
                      {0x43, 0x20, 0xFFF7FFFFu},
                      {0x43, 0x20, 0xFFF80000u, false}}});
    cases.push_back({"piix4",
                     std::make_unique<Piix4Bridge>(id(0x8086, 0x7110)),
                     0x4E,
                     {{0x4E, 0x40, 0xFFFE0000u},
                      {0x4E, 0x40, 0xFFFDFFFFu, false},
                      {0x4E, 0x80, 0xFFF80000u},
                      {0x4E, 0x80, 0xFFFDFFFFu},
                      {0x4F, 0x02, 0xFFF00000u},
                      {0x4F, 0x02, 0xFFF7FFFFu}}});
    cases.push_back({"ich",
                     std::make_unique<IchBridge>(id(0x8086, 0x24D0), true),
                     0xE3,
                     {{0xE3, 0x80, 0xFFF80000u},
                      {0xE3, 0x80, 0xFFB80002u},
                      {0xE3, 0x80, 0xFFF7FFFFu, false},
                      {0xE3, 0x40, 0xFFF00000u},
                      {0xE3, 0x40, 0xFFB00000u},
                      {0xE3, 0x40, 0xFFF80000u, false},
                      {0xE3, 0x40, 0xFFB80000u, false},
                      {0xE3, 0x01, 0xFFC00000u}}});
    cases.push_back({"via_8233",
                     std::make_unique<Via8233Bridge>(id(0x1106, 0x3227)),
                     0x41,
                     {{0x41, 0x40, 0xFFE80000u},
                      {0x41, 0x01, 0xFFB80000u},
                      {0x41, 0x01, 0xFFBFFFFFu},
                      {0x41, 0x01, 0xFFC00000u, false}}});
    // Decode bits chosen apart from each other, as a board profile may set them.
    cases.push_back(
        {"sis",
         std::make_unique<SisBridge>(id(0x1039, 0x0008), SisDecodeBits{0x02, 0x04}, nullptr),
         0x40,
         {{0x40, 0x02, 0xFFF80000u},
          {0x40, 0x02, 0xFFFDFFFFu},
          {0x40, 0x02, 0xFFFE0000u, false},
          {0x40, 0x04, 0xFFFE0000u},
          {0x40, 0x04, 0xFFFEFFFFu},
          {0x40, 0x04, 0xFFFDFFFFu, false}}});
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* gate = dynamic_cast<RomGate*>(c.bridge.get());
        c.bridge->config_write(c.clear_reg, 0x00);
        EXPECT_TRUE(gate->rom_decoded(0xFFFF0000u)) << "the reset vector's 64 KiB";
        for (const Window& w : c.windows) {
            EXPECT_FALSE(gate->rom_decoded(w.address)) << std::hex << w.address;
            const uint8_t old = c.bridge->config_read(w.reg);
            c.bridge->config_write(w.reg, static_cast<uint8_t>(old | w.bits));
            EXPECT_EQ(gate->rom_decoded(w.address), w.opens) << std::hex << w.address;
            c.bridge->config_write(w.reg, old);
        }
    }
}

TEST(BridgeRomGate, IchBiosLockEnableTurnsTheWriteEnableIntoAnSmi) {
    for (const bool firmware_clears : {true, false}) {
        IchBridge ich(id(0x8086, 0x2440), firmware_clears);
        ich.config_write(0x4E, 0x02);  // BLE
        ich.config_write(0x4E, 0x00);  // cannot be cleared
        EXPECT_EQ(ich.config_read(0x4E) & 0x02, 0x02);
        ich.config_write(0x4E, 0x03);
        EXPECT_EQ(ich.smi_count(), 1u);
        EXPECT_EQ(ich.rom_write_enabled(0xFFFF0000u), !firmware_clears);
        // Only a 0->1 change of BIOSWE raises SMI#: rewriting it on does not.
        ich.config_write(0x4E, 0x03);
        EXPECT_EQ(ich.smi_count(), firmware_clears ? 2u : 1u);
    }
    IchBridge open(id(0x8086, 0x2440), true);
    open.config_write(0x4E, 0x01);
    EXPECT_EQ(open.smi_count(), 0u);
    EXPECT_TRUE(open.rom_write_enabled(0xFFFF0000u));
}

}  // namespace
}  // namespace sim
