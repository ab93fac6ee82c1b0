/*
 * Builds the devices a chipset profile asks for, hands them to the simulated PC and returns plain
 * pointers to them. The Super I/O and the 22h/23h registers are created first because some bridge
 * models take them in their constructors; the PCI host follows, then the listed functions are
 * built, preset and attached. A function whose model is a bridge also becomes the ROM gate. If
 * there is one, a shared callback runs on register writes and keeps the ROM window and the trace
 * in step with it.
 */
#include "sim/board_pci_install.h"

#include <memory>

#include "sim/devices/bridge_ich.h"
#include "sim/devices/bridge_nvidia_mcp.h"
#include "sim/devices/bridge_piix4.h"
#include "sim/devices/bridge_rom_window.h"
#include "sim/devices/bridge_sis.h"
#include "sim/devices/bridge_st_client.h"
#include "sim/devices/bridge_via686.h"
#include "sim/devices/bridge_via8233.h"
#include "sim/devices/pci_function.h"
#include "sim/devices/pci_host.h"
#include "sim/devices/port22_config.h"
#include "sim/devices/super_io.h"
#include "sim/pc.h"

namespace sim {

namespace {

// A plain host bridge for boards whose profile puts nothing at device 0.
constexpr PciFunctionIdentity default_host_bridge{0, 0, 0x8086, 0x1237, 0x060000, 0x02, 0x00};

PciFunctionIdentity identity_of(const PciFunctionProfile& f) {
    return {f.device,     f.function, f.vendor_id,  f.device_id,
            f.class_code, f.revision, f.header_type};
}

// Gives ownership to the PC and returns the one object seen through its two bases, so Model must
// derive from both PciFunction and RomGate.
template <class Model>
std::pair<PciFunction*, RomGate*> keep(Pc& pc, std::unique_ptr<Model> model) {
    Model& kept = pc.own(std::move(model));
    return {&kept, &kept};
}

// Chooses the bridge class by exact model name. A name that matches none, the empty one included,
// gives a plain function with a null gate.
std::pair<PciFunction*, RomGate*> make_function(Pc& pc, const PciFunctionProfile& f,
                                                const ChipsetProfile& profile,
                                                const ChipsetDevices& devices) {
    const PciFunctionIdentity id = identity_of(f);
    if (f.model == "via_686") return keep(pc, std::make_unique<Via686Bridge>(id));
    if (f.model == "via_8233") return keep(pc, std::make_unique<Via8233Bridge>(id));
    if (f.model == "piix4") return keep(pc, std::make_unique<Piix4Bridge>(id));
    if (f.model == "ich") return keep(pc, std::make_unique<IchBridge>(id, f.smi_clears_bioswe));
    if (f.model == "sis") {
        const SisDecodeBits decode{f.extended_bios_decode, f.lower_bios_decode};
        // This pointer is null when the profile has no Super I/O.
        return keep(pc, std::make_unique<SisBridge>(id, decode, devices.super_io));
    }
    if (f.model == "nvidia_mcp") {
        const RegisterBit enable{f.write_enable_register, f.write_enable_mask};
        return keep(pc, std::make_unique<NvidiaMcpBridge>(id, enable));
    }
    if (f.model == "st_client") {
        // The dereference relies on install_chipset having created the port 22h device whenever
        // the list holds an st_client.
        return keep(
            pc, std::make_unique<StClientBridge>(id, *devices.port22, profile.port22_protect_index,
                                                 profile.port22_protect_mask));
    }
    return {&pc.own(std::make_unique<PciFunction>(id)), nullptr};
}

}  // namespace

ChipsetDevices install_chipset(Pc& pc, const ChipsetProfile& profile) {
    ChipsetDevices devices;
    // Refusing this here also lets the loop below use devices.host without a test: a non-empty
    // list implies a host.
    if (!profile.pci_host && !profile.functions.empty()) {
        throw BoardError(pc.board().name + ": [[pci]] functions on a board without a PCI host");
    }
    if (profile.super_io) {
        devices.super_io = &pc.own(std::make_unique<SuperIo>());
        devices.super_io->preset(profile.super_io->registers);
        pc.ports().map(SuperIo::index_port, SuperIo::port_count, *devices.super_io, BusKind::io);
    }
    bool st_client = false;
    // Scanned ahead of construction, since the bridge needs the device to exist already.
    for (const PciFunctionProfile& f : profile.functions) st_client |= f.model == "st_client";
    if (profile.port22 || st_client) {
        devices.port22 = &pc.own(std::make_unique<Port22Config>());
        if (profile.port22) devices.port22->preset(profile.port22->registers);
        pc.ports().map(Port22Config::index_port, Port22Config::port_count, *devices.port22,
                       BusKind::io);
    }

    if (profile.pci_host) {
        devices.host = &pc.own(std::make_unique<PciHost>());
        pc.ports().map(PciHost::first_port, PciHost::port_count, *devices.host, BusKind::pci_config,
                       false);
    }
    bool host_listed = false;
    for (const PciFunctionProfile& f : profile.functions) {
        // Any function number counts: a profile listing only device 0, function 3 gets no default
        // bridge.
        host_listed = host_listed || f.device == 0;
        auto [function, gate] = make_function(pc, f, profile, devices);
        // Presets go in before the write callbacks are hooked up, so they count as the starting
        // state and cause no trace note.
        function->preset(f.registers);
        devices.host->attach(*function);
        // With several bridges in the list, the last one becomes the gate.
        if (gate) devices.rom_gate = gate;
    }
    if (devices.host && !host_listed) {
        devices.host->attach(pc.own(std::make_unique<PciFunction>(default_host_bridge)));
    }
    if (!devices.rom_gate) return devices;

    pc.set_rom_gate(devices.rom_gate);
    // Tells the ROM window that the gate may answer otherwise now, notes the
    // moments the ROM becomes writable or stops being so, and moves the ROM
    // window to the other bus when a register write re-routes it.
    auto was = std::make_shared<bool>(rom_writes_enabled(devices.rom_gate, pc.board().flash_size));
    auto bus = std::make_shared<BusKind>(devices.rom_gate->rom_bus());
    // The callback is copied into up to three devices; the shared pointers give the copies one
    // remembered state, so a change is noted once whichever device caused it.
    auto watch = [&pc, gate = devices.rom_gate, was, bus] {
        pc.rom_gate_changed();
        if (gate->rom_bus() != *bus) {
            *bus = gate->rom_bus();
            pc.set_rom_gate(gate);
        }
        const bool now = rom_writes_enabled(gate, pc.board().flash_size);
        if (now == *was) return;
        *was = now;
        pc.trace().note(pc.clock().now_ns(), now ? "ROM writes enabled" : "ROM writes disabled");
    };
    if (devices.host) devices.host->on_config_write(watch);
    if (devices.super_io) devices.super_io->on_write(watch);
    if (devices.port22) devices.port22->on_write(watch);
    return devices;
}

}  // namespace sim
