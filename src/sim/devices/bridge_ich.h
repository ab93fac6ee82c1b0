// Intel ICH family LPC bridge (82801AA/BA/CA/DB/EB...), device 31 function 0.
// BIOS_CNTL (4Eh): bit 0 BIOSWE, without which only reads reach the firmware
// hub; bit 1 BLE, which once set stays set until reset and makes every 0->1
// write of BIOSWE raise SMI#. FWH_DEC_EN1 (E3h, power-on FFh): bit 7 decodes
// FFF80000h-FFFFFFFFh and the register space FFB80000h-FFBFFFFFh, each lower
// bit the next 512 KiB below (memory and register space alike).
#pragma once

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class IchBridge final : public PciFunction, public RomGate {
  public:
    // `smi_clears_bioswe`: what the firmware's SMI handler does when BLE is
    // set and the program turns BIOSWE on: a protecting firmware turns it
    // straight off again (the default); a lax one leaves it on.
    IchBridge(const PciFunctionIdentity& identity, bool smi_clears_bioswe);

    unsigned smi_count() const { return smi_count_; }

    bool rom_decoded(uint32_t address) const override;
    bool rom_write_enabled(uint32_t address) const override;
    BusKind rom_bus() const override { return BusKind::rom_lpc; }

  private:
    void register_write(uint8_t reg, uint8_t value) override;

    bool smi_clears_bioswe_;
    unsigned smi_count_ = 0;
};

}  // namespace sim
