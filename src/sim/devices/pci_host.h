// Configuration mechanism #1 on bus 0: the 32-bit address register at 0CF8h
// (latched only by a 32-bit write) and the data window at 0CFCh-0CFFh, whose
// byte and word lanes reach the bytes of the addressed 32-bit register.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "sim/core/bus_device.h"
#include "sim/devices/pci_function.h"

namespace sim {

class PciHost final : public IoDevice {
  public:
    static constexpr uint16_t first_port = 0x0CF8;
    static constexpr unsigned port_count = 8;

    // The host takes part in the bus as a function of its own (device 0).
    void attach(PciFunction& function);
    // Called after every configuration write that reached a function.
    void on_config_write(std::function<void()> listener) { listener_ = std::move(listener); }

    uint32_t address_register() const { return address_; }
    PciFunction* find(uint8_t bus, uint8_t device, uint8_t function) const;

    uint32_t io_read(uint16_t port, unsigned width) override;
    void io_write(uint16_t port, uint32_t value, unsigned width) override;

  private:
    PciFunction* addressed() const;

    uint32_t address_ = 0;
    std::vector<PciFunction*> functions_;
    std::function<void()> listener_;
};

}  // namespace sim
