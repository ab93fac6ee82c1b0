#include "sim/devices/pci_host.h"

namespace sim {

namespace {

constexpr uint16_t data_port = 0x0CFC;
constexpr uint32_t enable_bit = 0x80000000u;

uint32_t all_ones(unsigned width) {
    return width >= 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
}

}  // namespace

void PciHost::attach(PciFunction& function) {
    functions_.push_back(&function);
}

PciFunction* PciHost::find(uint8_t bus, uint8_t device, uint8_t function) const {
    if (bus != 0) return nullptr;
    for (PciFunction* f : functions_) {
        if (f->identity().device == device && f->identity().function == function) return f;
    }
    return nullptr;
}

PciFunction* PciHost::addressed() const {
    if (!(address_ & enable_bit)) return nullptr;
    return find(static_cast<uint8_t>(address_ >> 16), (address_ >> 11) & 0x1F, (address_ >> 8) & 7);
}

uint32_t PciHost::io_read(uint16_t port, unsigned width) {
    if (port < data_port) return port == first_port && width == 4 ? address_ : all_ones(width);
    const unsigned lane = port - data_port;
    PciFunction* function = addressed();
    uint32_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
        // Byte enables exist only inside the addressed 32-bit register; an
        // absent function (or bus) answers with all ones, a master abort.
        uint8_t byte = 0xFF;
        if (function && lane + i < 4) {
            byte = function->config_read(static_cast<uint8_t>((address_ & 0xFC) + lane + i));
        }
        value |= static_cast<uint32_t>(byte) << (8 * i);
    }
    return value;
}

void PciHost::io_write(uint16_t port, uint32_t value, unsigned width) {
    if (port < data_port) {
        // Only a full double word at 0CF8h is a configuration address; byte
        // and word cycles there are ordinary I/O that nothing here claims.
        if (port == first_port && width == 4) address_ = value;
        return;
    }
    const unsigned lane = port - data_port;
    PciFunction* function = addressed();
    if (!function) return;
    for (unsigned i = 0; i < width && lane + i < 4; ++i) {
        function->config_write(static_cast<uint8_t>((address_ & 0xFC) + lane + i),
                               static_cast<uint8_t>(value >> (8 * i)));
    }
    if (listener_) listener_();
}

}  // namespace sim
