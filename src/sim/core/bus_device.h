// What a simulated device offers the bus: I/O ports and/or physical memory.
// Devices never see the utility; they answer bus cycles as the hardware does.
#pragma once

#include <cstdint>

namespace sim {

// The kinds of bus cycle; each costs virtual time set by the board profile.
enum class BusKind : uint8_t {
    io,          // legacy I/O port cycle (60h, 61h, 64h, 70h, 71h, 80h, E0h, 22h, 2Eh, ...)
    pci_config,  // configuration mechanism #1 (0CF8h, 0CFCh-0CFFh)
    memory,      // conventional memory and shadow RAM
    video,       // the text screen at B8000h
    rom_isa,     // ROM cycle through an ISA/X-bus bridge (PIIX4, VIA 686, SiS)
    rom_lpc,     // ROM cycle on LPC / firmware hub
};
inline constexpr unsigned bus_kinds = 6;

// A device on I/O ports. `width` is 1, 2 or 4 bytes; a port device that sees
// a wider access than it decodes answers as the hardware would.
class IoDevice {
  public:
    virtual ~IoDevice() = default;
    virtual uint32_t io_read(uint16_t port, unsigned width) = 0;
    virtual void io_write(uint16_t port, uint32_t value, unsigned width) = 0;
};

// A device on a range of physical memory, byte-wide.
class MemoryDevice {
  public:
    virtual ~MemoryDevice() = default;
    virtual uint8_t mem_read(uint32_t address) = 0;
    virtual void mem_write(uint32_t address, uint8_t value) = 0;
};

// The south bridge's say over the flash ROM window at the top of 4 GiB:
// whether it decodes an address at all, and whether a write reaches the part.
// Bridges decode the ROM in windows of 64 KiB and more, so both answers are
// the same for every address of an aligned 4 KiB page; they change only
// with the bridge's registers (the window is told, Pc::rom_gate_changed).
class RomGate {
  public:
    virtual ~RomGate() = default;
    virtual bool rom_decoded(uint32_t address) const = 0;
    virtual bool rom_write_enabled(uint32_t address) const = 0;
    virtual BusKind rom_bus() const = 0;
};

}  // namespace sim
