// Chipset set-up on every supported board: the bridge is found and named,
// exactly its enable steps reach the hardware, and its ROM becomes writable.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sim/devices/bridge_ich.h"
#include "sim/devices/bridge_rom_window.h"
#include "sim/dos/dos.h"
#include "support/scenario.h"
#include "support/trace_lines.h"

namespace {

// The chipset register writes of a run, in order: "pci DD.F RR <- VV" for a
// configuration write, "io PPPP <- VV" for ports 22h/23h and 2Eh/2Fh.
std::vector<std::string> register_writes(const std::vector<std::string>& trace) {
    std::vector<std::string> writes;
    unsigned address = 0;
    for (const kovrom_test::TracedCycle& cycle : kovrom_test::traced_cycles(trace)) {
        if (cycle.space != sim::CycleSpace::io || !cycle.write) continue;
        const unsigned port = cycle.address, value = cycle.value;
        char text[40];
        if (port == 0x0CF8) {
            address = value;
            continue;
        }
        if (port >= 0x0CFC && port <= 0x0CFF) {
            std::snprintf(text, sizeof text, "pci %02X.%X %02X <- %02X", (address >> 11) & 0x1F,
                          (address >> 8) & 7, (address & 0xFC) + (port - 0x0CFC), value);
        } else if (port == 0x22 || port == 0x23 || port == 0x2E || port == 0x2F) {
            std::snprintf(text, sizeof text, "io %04X <- %02X", port, value);
        } else {
            continue;
        }
        writes.push_back(text);
    }
    return writes;
}

struct EnableCase {
    const char* board;
    const char* name;  // as listed, padded to 23 characters
    std::vector<std::string> writes;
    bool decode_narrow_at_start;  // the profile left the lower ROM undecoded
};

std::vector<std::string> via_8233(const char* dev) {
    return {std::string("pci ") + dev + " 43 <- C0", std::string("pci ") + dev + " 40 <- 10"};
}

std::vector<std::string> ich() {
    return {"pci 1F.0 4E <- 01", "pci 1F.0 E3 <- FF"};
}

const std::vector<EnableCase> enable_cases = {
    {"via686", "VIA 686A/B Chipset     ", {"pci 07.0 43 <- C0", "pci 07.0 40 <- 01"}, true},
    {"via8233", "VIA VT8233 Chipset     ", via_8233("11.0"), false},
    {"via8233c", "VIA VT8233C Chipset    ", via_8233("11.0"), false},
    {"via8235", "VIA VT8235 Chipset     ", via_8233("11.0"), false},
    {"via8237", "VIA VT8237 Chipset     ", via_8233("11.0"), false},
    // 4Ch is only the I/O recovery timer; the write enable is XBCS at 4Eh.
    {"piix4", "Intel PIIX4 Chipset    ", {"pci 07.0 4C <- CD", "pci 07.0 4E <- C7"}, true},
    {"ich", "Intel FW82801AA Chipset", ich(), false},
    {"ich2", "Intel ICH2 Chipset     ", ich(), false},
    {"ich3m", "Intel ICH3 Mobile      ", ich(), false},
    {"ich3s", "Intel ICH3 Server      ", ich(), false},
    {"ich4", "Intel ICH4             ", ich(), false},
    {"ich5", "Intel ICH5             ", ich(), false},
    {"sis",
     "SiS Chipset            ",
     {"pci 01.0 40 <- 01", "pci 01.0 45 <- 40", "io 002E <- 87", "io 002E <- 01", "io 002E <- 55",
      "io 002E <- 55", "io 002E <- 24", "io 002F <- 04", "io 002E <- 02", "io 002F <- 02"},
     true},
    {"nvidia_mcp", "nVIDIA MCP Chipset     ", {"pci 01.0 45 <- 01"}, false},
    {"st_client", "ST Client Chipset      ", {"io 0022 <- 51", "io 0023 <- 00"}, false},
};

TEST(ChipsetEnable, EverySupportedBridgeIsNamedAndOpenedByExactlyItsSteps) {
    for (const EnableCase& c : enable_cases) {
        SCOPED_TRACE(c.board);
        kovrom_test::Scenario s;
        s.board = c.board;
        s.words = {"/I"};
        s.trace = true;
        // Per console byte: were the ROM writes open when it was printed?
        std::vector<bool> open_at_byte;
        s.prepare = [&c, &open_at_byte](sim::Pc& pc) {
            const sim::RomGate* gate = pc.chipset().rom_gate;
            ASSERT_NE(gate, nullptr);
            EXPECT_TRUE(gate->rom_decoded(0xFFFFF000u));
            EXPECT_FALSE(gate->rom_write_enabled(0xFFFFF000u)) << "write enable already on";
            EXPECT_EQ(gate->rom_decoded(0xFFFC0000u), !c.decode_narrow_at_start);
            pc.dos().set_host_echo([gate, &open_at_byte](uint8_t) {
                open_at_byte.push_back(sim::rom_writes_enabled(gate, 0x40000));
            });
        };
        s.inspect = [](sim::Pc& pc) {
            EXPECT_TRUE(sim::rom_writes_enabled(pc.chipset().rom_gate, 0x40000));
            EXPECT_TRUE(sim::rom_writes_enabled(pc.chipset().rom_gate, 0x80000))
                << "the 512 KiB parts";
        };
        const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
        const std::string label = "\n\rChipset Vendor : ";
        EXPECT_EQ(r.console.rfind(label + c.name, 0), 0u) << r.console;
        // The label goes out before the enable routine runs, the name after it.
        ASSERT_GT(open_at_byte.size(), label.size());
        EXPECT_FALSE(open_at_byte[label.size() - 1]);
        EXPECT_TRUE(open_at_byte[label.size()]);
        EXPECT_EQ(register_writes(r.trace), c.writes);
        EXPECT_EQ(r.report["rom_writes_enabled"], true);
        bool noted = false;
        for (const std::string& line : r.trace) noted |= line.ends_with("-- ROM writes enabled");
        EXPECT_TRUE(noted);
    }
}

// With BIOS lock enable set, the firmware undoes BIOSWE at once: the set-up
// reads the bit back and ends the run there, before any flash cycle, rather
// than go on to blame a part that never saw its commands.
TEST(ChipsetEnable, BiosLockEndsTheRunAtTheChipsetWithTheRomReadOnly) {
    kovrom_test::Scenario s;
    s.board = "ich5_bios_lock";
    s.words = {"/I"};
    s.trace = true;
    unsigned smis = 0;
    s.inspect = [&smis](sim::Pc& pc) {
        smis = dynamic_cast<const sim::IchBridge&>(*pc.chipset().rom_gate).smi_count();
    };
    const kovrom_test::ScenarioResult r = kovrom_test::run_scenario(s);
    EXPECT_EQ(r.console,
              "\n\rChipset Vendor : Intel ICH5             "
              "\n\r   - ERROR -    Chipset Initialize failed.....");
    for (const std::string& line : r.trace)
        EXPECT_EQ(line.find("mem R FF"), std::string::npos) << line;
    EXPECT_EQ(register_writes(r.trace),
              (std::vector<std::string>{"pci 1F.0 4E <- 03", "pci 1F.0 E3 <- FF"}));
    EXPECT_EQ(smis, 1u);
    EXPECT_EQ(r.report["rom_writes_enabled"], false);
}

}  // namespace
