// One function on the simulated PCI bus: its 256-byte configuration space
// with the identity bytes of its header read-only.
#pragma once

#include <array>
#include <cstdint>
#include <map>

namespace sim {

struct PciFunctionIdentity {
    uint8_t device = 0;    // 0..31 on bus 0
    uint8_t function = 0;  // 0..7
    uint16_t vendor_id = 0xFFFF;
    uint16_t device_id = 0xFFFF;
    uint32_t class_code = 0;  // base class << 16 | sub-class << 8 | programming interface
    uint8_t revision = 0;
    uint8_t header_type = 0;

    bool operator==(const PciFunctionIdentity&) const = default;
};

class PciFunction {
  public:
    explicit PciFunction(const PciFunctionIdentity& identity);
    virtual ~PciFunction() = default;

    const PciFunctionIdentity& identity() const { return identity_; }

    uint8_t config_read(uint8_t reg) const { return space_[reg]; }
    // A configuration write from the bus: read-only bytes keep their value.
    void config_write(uint8_t reg, uint8_t value);

    // The values the board's firmware left behind, set before the program
    // runs (identity bytes cannot be changed this way either).
    void preset(const std::map<uint8_t, uint8_t>& registers);

  protected:
    // A model's own register behaviour (sticky bits, side effects). The
    // default stores the byte.
    virtual void register_write(uint8_t reg, uint8_t value) { space_[reg] = value; }

    std::array<uint8_t, 256> space_{};

  private:
    static bool identity_byte(uint8_t reg);
    PciFunctionIdentity identity_;
};

}  // namespace sim
