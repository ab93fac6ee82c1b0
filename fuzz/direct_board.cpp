/*
 * Builds a small machine around one flash part and one south bridge chosen from a table, and
 * answers its port and high-memory cycles directly. The constructor wires the bridge to the PCI
 * host and the part to a window whose gate is the bridge, so register writes arriving through
 * io_write decide how later memory cycles reach the flash. Callers drive the board through the
 * function tables from ports() and high_memory(), which point back at it. A run can be ended from
 * inside a port access by throwing light::Stop, on a reset request or a spent time budget.
 */
#include "direct_board.h"

#include "sim/devices/bridge_ich.h"
#include "sim/devices/bridge_nvidia_mcp.h"
#include "sim/devices/bridge_piix4.h"
#include "sim/devices/bridge_sis.h"
#include "sim/devices/bridge_st_client.h"
#include "sim/devices/bridge_via686.h"
#include "sim/devices/bridge_via8233.h"
#include "sim/devices/flash/make_flash_part.h"

namespace kovrom_fuzz {

namespace {

constexpr uint32_t isa_bridge_class = 0x060100;
constexpr sim::PciFunctionIdentity host_bridge{0, 0, 0x8086, 0x1237, 0x060000, 0x02, 0x00};
constexpr uint16_t kbc_data_port = 0x60;
constexpr uint16_t kbc_status_port = 0x64;
constexpr uint8_t kbc_pulse_reset = 0xFE;

using M = BridgeModel;
using R = std::array<std::pair<uint8_t, uint8_t>, 3>;

// The ICH bridges as the firmware leaves them: BIOSWE off, the power-on
// firmware-hub decode.
constexpr R ich_left = {{{0x4E, 0x00}, {0xE3, 0xFF}, {0x4E, 0x00}}};
constexpr R via8233_left = {{{0x40, 0x00}, {0x41, 0x00}, {0x43, 0x00}}};

std::unique_ptr<sim::FlashModelPart> model_part(const sim::FlashModel& row,
                                                std::span<uint8_t> flash,
                                                const sim::VirtualClock& clock,
                                                const sim::FlashSettings& settings,
                                                const sim::FlashFaults& faults) {
    // The part answers at once: every program and erase is done by the next
    // read. Its ID mode switch keeps its time, which the refresh toggle covers.
    sim::FlashModel at_once = row;
    const uint64_t settle = row.times.id_settle_ns;
    // The times are given by position: the one that is kept goes in fifth place, so a reordering
    // of BusyTimes must be followed here.
    at_once.times = sim::BusyTimes{0, 0, 0, 0, settle};
    return sim::make_flash_part(at_once, flash, clock, settings, faults);
}

}  // namespace

// Each row has room for exactly three register presets. A row that needs fewer repeats a pair or
// uses register 0, which the constructor skips; a real preset of register 0 therefore cannot be
// expressed here.
const BridgeRow bridge_rows[] = {
    {"VIA 686", M::via_686, 0x1106, 0x0686, 7, {{{0x40, 0x00}, {0x43, 0x00}, {0x40, 0x00}}}, false},
    {"VIA VT8233", M::via_8233, 0x1106, 0x3074, 17, via8233_left, false},
    {"VIA VT8233C", M::via_8233, 0x1106, 0x3109, 17, via8233_left, false},
    {"VIA VT8235", M::via_8233, 0x1106, 0x3177, 17, via8233_left, false},
    {"VIA VT8237", M::via_8233, 0x1106, 0x3227, 17, via8233_left, false},
    {"Intel PIIX4",
     M::piix4,
     0x8086,
     0x7110,
     7,
     {{{0x4C, 0x4D}, {0x4E, 0x03}, {0x4F, 0x00}}},
     false},
    {"Intel ICH", M::ich, 0x8086, 0x2410, 31, ich_left, false},
    {"Intel ICH2", M::ich, 0x8086, 0x2440, 31, ich_left, false},
    {"Intel ICH3-M", M::ich, 0x8086, 0x248C, 31, ich_left, false},
    {"Intel ICH3-S", M::ich, 0x8086, 0x2480, 31, ich_left, false},
    {"Intel ICH4", M::ich, 0x8086, 0x24C0, 31, ich_left, false},
    {"Intel ICH5", M::ich, 0x8086, 0x24D0, 31, ich_left, false},
    {"SiS", M::sis, 0x1039, 0x0008, 1, {{{0x40, 0x00}, {0x45, 0x80}, {0x40, 0x00}}}, false},
    {"nVIDIA MCP",
     M::nvidia_mcp,
     0x10DE,
     0x01B2,
     1,
     {{{0x45, 0x00}, {0x45, 0x00}, {0x45, 0x00}}},
     true},
    {"ST Client",
     M::st_client,
     0x100E,
     0x55CC,
     18,
     {{{0x00, 0x00}, {0x00, 0x00}, {0x00, 0x00}}},
     true},
};
const unsigned bridge_row_count = std::size(bridge_rows);

DirectBoard::DirectBoard(const BridgeRow& bridge, const sim::FlashModel& part,
                         std::span<uint8_t> flash, const sim::FlashFaults& faults,
                         const std::array<uint8_t, 128>& cmos)
    : host_bridge_(host_bridge), cmos_(cmos) {
    const sim::PciFunctionIdentity id{
        bridge.device, 0, bridge.vendor_id, bridge.device_id, isa_bridge_class, 0x00, 0x80};
    sim::RomGate* gate = nullptr;
    // Generic because each bridge model is a type of its own. The gate pointer is taken before the
    // move, which leaves `model` null; the bridge object itself stays where it is, so the pointer
    // holds as long as bridge_ owns it.
    auto keep = [&](auto model) {
        gate = model.get();
        bridge_ = std::move(model);
    };
    // Only keep() fills gate and bridge_, and both are used unconditionally below, so a new
    // BridgeModel needs a case here.
    switch (bridge.model) {
        case M::via_686:
            keep(std::make_unique<sim::Via686Bridge>(id));
            break;
        case M::via_8233:
            keep(std::make_unique<sim::Via8233Bridge>(id));
            break;
        case M::piix4:
            keep(std::make_unique<sim::Piix4Bridge>(id));
            break;
        case M::ich:
            keep(std::make_unique<sim::IchBridge>(id, true));
            break;
        case M::sis:
            // Made before the bridge, which is handed a pointer to it, and only for this model; on
            // the other boards super_io_ stays null and its ports are not decoded.
            super_io_ = std::make_unique<sim::SuperIo>();
            super_io_->preset({{0x24, 0x00}});
            keep(std::make_unique<sim::SisBridge>(id, sim::SisDecodeBits{}, super_io_.get()));
            break;
        case M::nvidia_mcp:
            keep(std::make_unique<sim::NvidiaMcpBridge>(
                id, sim::NvidiaMcpBridge::assumed_write_enable));
            break;
        case M::st_client:
            port22_ = std::make_unique<sim::Port22Config>();
            // The register starts with all bits of the protect mask set, at the same index and
            // mask that the bridge is given below.
            port22_->preset({{sim::StClientBridge::assumed_protect_index,
                              sim::StClientBridge::assumed_protect_mask}});
            keep(std::make_unique<sim::StClientBridge>(id, *port22_,
                                                       sim::StClientBridge::assumed_protect_index,
                                                       sim::StClientBridge::assumed_protect_mask));
            break;
    }
    // Repeated registers collapse in the map, the last value winning: the nVIDIA row's three pairs
    // for 45h become one entry, the ST Client row's zeros none.
    std::map<uint8_t, uint8_t> left;
    for (const auto& [reg, value] : bridge.registers)
        if (reg != 0) left[reg] = value;
    // Done before the write callbacks are registered, so that it belongs to the starting state and
    // not to the run.
    bridge_->preset(left);
    gate_ = gate;
    host_.attach(host_bridge_);
    host_.attach(*bridge_);

    settings_.part = part.name;
    auto modelled = model_part(part, flash, clock_, settings_, faults);
    // The window takes ownership on the next line; part_ is a plain pointer to the same object and
    // is valid only while window_ lives.
    part_ = modelled.get();
    window_ = std::make_unique<sim::FlashWindow>(part.size, std::move(modelled));
    window_->set_gate(gate);
    // Every register write may change what the bridge decodes or lets through.
    host_.on_config_write([this] { bridge_changed(); });
    // These callbacks capture `this`, so the board must stay at one address once it is built.
    if (super_io_) super_io_->on_write([this] { bridge_changed(); });
    if (port22_) port22_->on_write([this] { bridge_changed(); });
}

uint32_t DirectBoard::io_read(uint16_t port, unsigned width) {
    // The value of a port nobody decodes: FFh for width 1, FFFFh for width 2. Width 4 is handled
    // apart because shifting a 32-bit value by 32 is undefined.
    const uint32_t ones = width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
    if (port >= sim::PciHost::first_port && port < sim::PciHost::first_port + 8)
        return host_.io_read(port, width);
    switch (port) {
        case sim::SystemControlPort::port:
            // One level of the refresh toggle per read.
            clock_.advance_ns(sim::SystemControlPort::refresh_half_period_ns);
            // Checked after the advance and before the answer: a read that lands exactly on the
            // limit is still served, the next one ends the run. Reads of the other ports leave the
            // clock alone in this function, so a loop that polls only those is not stopped here.
            if (clock_.now_ns() > time_limit_ns_) throw light::Stop{light::End::budget};
            return refresh_.io_read(port, width);
        case kbc_status_port:
            return 0x00;  // both buffers empty: it takes each byte at once
        case sim::Cmos::index_port:
        case sim::Cmos::data_port:
            return cmos_.io_read(port, width);
        default:
            break;
    }
    if (super_io_ && port - sim::SuperIo::index_port < sim::SuperIo::port_count)
        return super_io_->io_read(port, width);
    if (port22_ && port - sim::Port22Config::index_port < sim::Port22Config::port_count)
        return port22_->io_read(port, width);
    return ones;
}

// Takes the same decoding order as io_read, but does not advance the clock. A write to a port
// nobody decodes is dropped.
void DirectBoard::io_write(uint16_t port, uint32_t value, unsigned width) {
    if (port >= sim::PciHost::first_port && port < sim::PciHost::first_port + 8)
        return host_.io_write(port, value, width);
    switch (port) {
        case sim::SystemControlPort::port:
            return refresh_.io_write(port, value, width);
        case kbc_status_port:
            // The controller pulses the reset line: nothing after it runs.
            if ((value & 0xFF) == kbc_pulse_reset) throw light::Stop{light::End::reset};
            return;
        case kbc_data_port:
            return;
        case sim::Cmos::index_port:
        case sim::Cmos::data_port:
            return cmos_.io_write(port, value, width);
        default:
            break;
    }
    if (super_io_ && port - sim::SuperIo::index_port < sim::SuperIo::port_count)
        return super_io_->io_write(port, value, width);
    if (port22_ && port - sim::Port22Config::index_port < sim::Port22Config::port_count)
        return port22_->io_write(port, value, width);
}

// The lambdas capture nothing, so they convert to plain function pointers; the board travels in
// `context`. The table must not be used after the board is gone.
light::Ports DirectBoard::ports() {
    light::Ports ports;
    ports.read = [](void* self, uint16_t port, unsigned width) {
        return static_cast<DirectBoard*>(self)->io_read(port, width);
    };
    ports.write = [](void* self, uint16_t port, uint32_t value, unsigned width) {
        static_cast<DirectBoard*>(self)->io_write(port, value, width);
    };
    ports.context = this;
    return ports;
}

// Addresses below the flash window read as FFh and ignore writes. The rest go straight to the
// window, without passing through the port code or its time limit.
light::HighMemory DirectBoard::high_memory() {
    light::HighMemory memory;
    memory.read = [](void* self, uint32_t address) -> uint8_t {
        if (address < sim::FlashWindow::first) return 0xFF;
        return static_cast<DirectBoard*>(self)->window_->mem_read(address);
    };
    memory.write = [](void* self, uint32_t address, uint8_t value) {
        if (address >= sim::FlashWindow::first)
            static_cast<DirectBoard*>(self)->window_->mem_write(address, value);
    };
    memory.context = this;
    return memory;
}

}  // namespace kovrom_fuzz
