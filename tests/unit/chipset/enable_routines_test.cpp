// The enable routines' register steps against plain register files, so the
// values written show each step's clear and set masks whole: from registers
// that hold 00h a write shows the set mask, from FFh everything the clear
// mask leaves. Also the recovery pauses after the configuration port accesses.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kovrom/chipset/chipset_catalogue.h"
#include "kovrom/chipset/enable_routines.h"
#include "kovrom/chipset/port22_config.h"
#include "kovrom/chipset/super_io.h"
#include "kovrom/machine.h"
#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/devices/bridge_rom_window.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "simlink/current_pc.h"
#include "support/trace_lines.h"

namespace {

// Bus 0, device 7, function 0, register 08h, as the scan leaves it.
constexpr uint32_t bridge_address = 0x80003808u;
constexpr kovrom::PciLocation bridge = kovrom::pci_location_of(bridge_address);
constexpr uint32_t io_cycle_ns = 1000;

struct Access {
    uint64_t at_ns;
    bool write;
    unsigned port;
    unsigned value;
};

// A PC whose bridge at device 7 is a plain function (no model decides
// anything) unless `model` names one, with a Super I/O and port 22h/23h
// registers, every register the routines touch holding `preset`.
class Bench {
  public:
    explicit Bench(uint8_t preset, std::string model = {})
        : pc_(board(preset, std::move(model)), sim::DosConfig{}), guard_(pc_) {
        // The run's own record of the bridge stays at bus 0, device 0: a
        // routine must work on the location it is given.
        kovrom::reset_run_state();
        pc_.trace().set_sink(&trace_);
    }

    sim::Pc& pc() { return pc_; }

    std::vector<Access> accesses() {
        std::vector<Access> out;
        for (const kovrom_test::TracedCycle& c : kovrom_test::traced_cycles(trace_.str()))
            if (c.space == sim::CycleSpace::io)
                out.push_back({c.at_ns, c.write, c.address, c.value});
        trace_.str("");
        return out;
    }

    // "pci RR <- VV" for a configuration data write (register from the
    // latched address and the lane), "PPPP <- VV" for any other port.
    std::vector<std::string> writes() {
        std::vector<std::string> out;
        unsigned address = 0;
        for (const Access& a : accesses()) {
            if (!a.write) continue;
            char text[32];
            if (a.port == 0x0CF8) {
                address = a.value;
                continue;
            }
            if (a.port >= 0x0CFC && a.port <= 0x0CFF) {
                EXPECT_EQ(address & 0xFFFFFF00u, bridge_address & 0xFFFFFF00u)
                    << "a write to another function";
                std::snprintf(text, sizeof text, "pci %02X <- %02X",
                              (address & 0xFC) + (a.port - 0x0CFC), a.value);
            } else {
                std::snprintf(text, sizeof text, "%04X <- %02X", a.port, a.value);
            }
            out.push_back(text);
        }
        return out;
    }

  private:
    static sim::Board board(uint8_t preset, std::string model) {
        sim::Board b = sim::default_board();
        b.timings.io_ns = io_cycle_ns;
        b.chipset = {};
        sim::PciFunctionProfile bridge;
        bridge.device = 7;
        bridge.vendor_id = 0x1234;
        bridge.device_id = 0x5678;
        bridge.class_code = 0x060100;
        bridge.header_type = 0x80;
        bridge.model = std::move(model);
        for (uint8_t reg : {0x40, 0x43, 0x45, 0x4C, 0x4E, 0xE3}) bridge.registers[reg] = preset;
        b.chipset.functions = {bridge};
        b.chipset.super_io = sim::RegisterFileProfile{{{0x24, preset}}};
        b.chipset.port22 = sim::RegisterFileProfile{{{0x51, preset}}};
        return b;
    }

    sim::Pc pc_;
    simlink::CurrentPcGuard guard_;
    std::ostringstream trace_;
};

const std::vector<std::string> sio_enter = {"002E <- 87", "002E <- 01", "002E <- 55", "002E <- 55"};
const std::vector<std::string> sio_exit = {"002E <- 02", "002F <- 02"};

std::vector<std::string> concat(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

struct StepsCase {
    const char* routine;
    kovrom::EnableRoutine run;
    std::vector<std::string> from_00;
    std::vector<std::string> from_ff;
};

TEST(ChipsetEnableSteps, EachRoutineWritesExactlyItsMasks) {
    const std::vector<StepsCase> cases = {
        {"enable_via_686",
         kovrom::enable_via_686,
         {"pci 43 <- C0", "pci 40 <- 01"},
         {"pci 43 <- FF", "pci 40 <- FF"}},
        {"enable_via_8233",
         kovrom::enable_via_8233,
         {"pci 43 <- C0", "pci 40 <- 10"},
         {"pci 43 <- FF", "pci 40 <- FF"}},
        // 4Ch as the routine has always set it, and the same bits in XBCS,
        // where the bridge keeps its BIOS write enable and decode.
        {"enable_piix4",
         kovrom::enable_piix4,
         {"pci 4C <- C4", "pci 4E <- C4"},
         {"pci 4C <- FF", "pci 4E <- FF"}},
        {"enable_ich",
         kovrom::enable_ich,
         {"pci 4E <- 01", "pci E3 <- C0"},
         {"pci 4E <- FF", "pci E3 <- FF"}},
        {"enable_sis", kovrom::enable_sis,
         concat(
             {{"pci 40 <- 01", "pci 45 <- 40"}, sio_enter, {"002E <- 24", "002F <- 04"}, sio_exit}),
         concat({{"pci 40 <- FF", "pci 45 <- 7F"},
                 sio_enter,
                 {"002E <- 24", "002F <- FF"},
                 sio_exit})},
        {"enable_nvidia_mcp", kovrom::enable_nvidia_mcp, {"pci 45 <- 01"}, {"pci 45 <- FF"}},
        {"enable_st_client",
         kovrom::enable_st_client,
         {"0022 <- 51", "0023 <- 00"},
         {"0022 <- 51", "0023 <- F7"}},
    };
    for (const StepsCase& c : cases) {
        for (uint8_t preset : {uint8_t{0x00}, uint8_t{0xFF}}) {
            Bench bench(preset);
            // A plain register keeps what is written, so a routine that
            // reads its write enable back finds it on.
            EXPECT_TRUE(c.run(bridge)) << c.routine;
            EXPECT_EQ(bench.writes(), preset ? c.from_ff : c.from_00)
                << c.routine << " from " << (preset ? "FFh" : "00h");
        }
    }
}

// BIOS_CNTL bit 1 (BIOS lock enable) makes the bridge raise an SMI when
// BIOSWE (bit 0) is turned on, and the firmware's handler turns it off
// again: only a read-back tells.
TEST(ChipsetEnableSteps, IchRoutineReportsAWriteEnableTheFirmwareTookBack) {
    const struct {
        uint8_t bios_cntl;
        bool opened;
    } cases[] = {{0x00, true}, {0x02, false}};
    for (const auto& c : cases) {
        Bench bench(c.bios_cntl, "ich");
        EXPECT_EQ(kovrom::enable_ich(bridge), c.opened) << int{c.bios_cntl};
        EXPECT_EQ(sim::rom_writes_enabled(bench.pc().chipset().rom_gate, 0x40000), c.opened)
            << int{c.bios_cntl};
    }
}

// Time between one access to a configuration port pair and the next one, less
// the access's own bus cycle: the pauses that followed it.
std::vector<uint64_t> pauses_after_each(const std::vector<Access>& accesses, uint64_t end_ns) {
    std::vector<uint64_t> out;
    for (size_t i = 0; i < accesses.size(); ++i) {
        const uint64_t next = i + 1 < accesses.size() ? accesses[i + 1].at_ns : end_ns;
        out.push_back(next - accesses[i].at_ns - io_cycle_ns);
    }
    return out;
}

TEST(ChipsetEnableSteps, EveryConfigurationPortAccessIsFollowedByItsPauses) {
    const struct {
        const char* what;
        std::function<void()> run;
        size_t accesses;
        unsigned jumps_after_each;
    } cases[] = {
        {"port 22h/23h update", [] { kovrom::update_port22_register(0x51, 0x08, 0x00); }, 3, 1},
        {"Super I/O register 24h", [] { kovrom::sio_write_register_24(0x04); }, 9, 2},
    };
    for (const auto& c : cases) {
        Bench bench(0x00);
        // What one jump to the next instruction costs on this machine.
        uint64_t before = bench.pc().clock().now_ns();
        kovrom::machine::io_pause();
        const uint64_t jump_ns = bench.pc().clock().now_ns() - before;
        ASSERT_GT(jump_ns, 0u);

        c.run();
        const std::vector<Access> accesses = bench.accesses();
        ASSERT_EQ(accesses.size(), c.accesses) << c.what;
        const std::vector<uint64_t> expected(c.accesses, c.jumps_after_each * jump_ns);
        EXPECT_EQ(pauses_after_each(accesses, bench.pc().clock().now_ns()), expected) << c.what;
    }
}

}  // namespace
