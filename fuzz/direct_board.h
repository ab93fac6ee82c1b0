// The devices of the light direct machine, on the light machine's ports and
// high memory: the PCI host with a host bridge and one south bridge model
// (with its Super I/O or its port 22h registers where it has them), the flash
// part behind the ROM window at the top of 4 GiB, port 61h's refresh toggle,
// a keyboard controller that takes every byte at once, and the CMOS. The
// bridges and the part are the simulator's models, written from their
// datasheets; the part answers at once (no busy time), and virtual time moves
// only at reads of port 61h, one level of the refresh toggle each, so every
// read of the toggle sees it change.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <span>

#include "light/light_machine.h"
#include "sim/core/virtual_clock.h"
#include "sim/devices/cmos.h"
#include "sim/devices/flash/flash_model.h"
#include "sim/devices/flash/flash_model_part.h"
#include "sim/devices/flash_window.h"
#include "sim/devices/pci_function.h"
#include "sim/devices/pci_host.h"
#include "sim/devices/port22_config.h"
#include "sim/devices/super_io.h"
#include "sim/devices/system_control_port.h"
#include "sim/faults.h"

namespace kovrom_fuzz {

enum class BridgeModel : uint8_t { via_686, via_8233, piix4, ich, sis, nvidia_mcp, st_client };

// One south bridge of a board: its PCI identity, the model that answers for
// it and the register values its firmware left (write enable off, decode as
// narrow as the board profiles of that bridge have it).
struct BridgeRow {
    const char* name;
    BridgeModel model;
    uint16_t vendor_id, device_id;
    uint8_t device;  // on bus 0
    std::array<std::pair<uint8_t, uint8_t>, 3> registers;
    // Whether the bridge decodes every address of the 16 MiB below 4 GiB,
    // register windows included, once its ROM is open.
    bool decodes_all;
};
extern const BridgeRow bridge_rows[];
extern const unsigned bridge_row_count;

class DirectBoard {
  public:
    // `flash` holds the part's bytes and is worked on in place; `part` is the
    // simulator's row, run with no busy time.
    DirectBoard(const BridgeRow& bridge, const sim::FlashModel& part, std::span<uint8_t> flash,
                const sim::FlashFaults& faults, const std::array<uint8_t, 128>& cmos);
    DirectBoard(const DirectBoard&) = delete;
    DirectBoard& operator=(const DirectBoard&) = delete;

    // What the light machine calls: the ports and the memory above 1 MiB.
    light::Ports ports();
    light::HighMemory high_memory();

    const sim::RomGate& gate() const { return *gate_; }
    const sim::FlashModelPart& part() const { return *part_; }
    const sim::Cmos& cmos() const { return cmos_; }
    // Past `ns` of virtual time a read of the refresh toggle stops the run
    // (light::End::budget).
    void limit_time(uint64_t ns) { time_limit_ns_ = ns; }
    uint64_t now_ns() const { return clock_.now_ns(); }

  private:
    uint32_t io_read(uint16_t port, unsigned width);
    void io_write(uint16_t port, uint32_t value, unsigned width);
    void bridge_changed() { window_->forget_decode(); }

    sim::VirtualClock clock_;
    sim::SystemControlPort refresh_{clock_};
    sim::PciHost host_;
    sim::PciFunction host_bridge_;
    std::unique_ptr<sim::SuperIo> super_io_;
    std::unique_ptr<sim::Port22Config> port22_;
    std::unique_ptr<sim::PciFunction> bridge_;
    const sim::RomGate* gate_ = nullptr;
    sim::FlashSettings settings_;
    sim::FlashModelPart* part_ = nullptr;
    std::unique_ptr<sim::FlashWindow> window_;
    sim::Cmos cmos_;
    uint64_t time_limit_ns_ = UINT64_MAX;
};

}  // namespace kovrom_fuzz
